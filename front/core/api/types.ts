// Records exchanged with the service, with field names exactly as on the wire.

export interface TokenPair {
  access: string;
  refresh: string;
}

export interface SocialAccount {
  provider: string;
  [key: string]: unknown;
}

export interface User {
  id: number;
  email: string;
  timezone: string;
  use_areas?: boolean | null;
  is_email_verified?: boolean;
  has_password?: boolean;
  pomodoro_enabled?: boolean;
  pomodoro_focus_duration?: number;
  pomodoro_short_break_duration?: number;
  pomodoro_long_break_duration?: number;
  pomodoro_sessions_before_long_break?: number;
  pomodoro_auto_switch_mode?: boolean;
  pomodoro_prompt_activity_switch?: boolean;
  pomodoro_extra_focus_minutes?: number;
  pomodoro_extra_break_minutes?: number;
  pomodoro_sound_focus_end?: string;
  pomodoro_sound_break_end?: string;
  pomodoro_sound_extra_time?: string;
  pomodoro_nudge_dismissed?: boolean;
  [key: string]: unknown;
}

export interface AuthResponse {
  tokens: TokenPair;
  user: User;
  social_account?: SocialAccount;
}

export interface AreaAssignment {
  area_id: number;
  percentage: number;
}

export type GoalType = "minimum" | "maximum" | "exact";
export type GoalPeriodType = "daily" | "workday" | "weekend" | "weekly" | "monthly";

export type CustomSchedule =
  { type: "weekly"; schedule: Record<string, number> } | { type: "monthly"; schedule: Record<string, number> };

export interface ActivityGoal {
  goalType: GoalType;
  targetMinutes: number;
  periodType: GoalPeriodType;
  customSchedule?: CustomSchedule | null;
}

export interface TrackedTime {
  hours: number;
  minutes: number;
  seconds: number;
}

export interface Activity {
  id: number;
  name: string;
  icon: string | null;
  icon_color: string | null;
  parent_id: number | null;
  order: number;
  trackable: boolean;
  assignments: AreaAssignment[];
  goal: ActivityGoal | null;
  todayTrackedTime?: TrackedTime;
  created_at?: string;
  updated_at?: string;
  dailyGoalMinutes?: number | null;
  weeklyGoalMinutes?: number | null;
  monthlyGoalMinutes?: number | null;
}

/** The fields sent when creating or changing an activity. */
export interface ActivityInput {
  name: string;
  icon: string | null;
  icon_color: string | null;
  parent_id: number | null;
  trackable: boolean;
  assignments: AreaAssignment[];
  goal: ActivityGoal | null;
}

export interface Area {
  id: number;
  name: string;
  color: string | null;
}

export interface AreaInput {
  name?: string;
  color?: string | null;
}

export interface TimeEntry {
  id: number;
  activity_id: number;
  activity_name: string;
  activity_icon: string | null;
  activity_icon_color: string | null;
  start_time: string;
  end_time: string | null;
  duration: number | null;
  is_active: boolean;
  today_start_time: string | null;
  created_at: string;
  updated_at: string;
}

export interface TilePosition {
  activityId: number;
  col: number;
  row: number;
}

export type GroupBy = "activity" | "area";
export type PeriodType = "day" | "week" | "month" | "quarter" | "year" | "custom";
export type PercentageBase = "assigned_only" | "all_time";

export interface StatisticsParams {
  groupBy: GroupBy;
  periodType: PeriodType;
  date?: string;
  startDate?: string;
  endDate?: string;
  weekStartDay?: number;
  percentageBase?: PercentageBase;
}

export interface StatisticsItem {
  id: number | null;
  name: string;
  minutes: number;
  percentage: number;
  color: string;
  gradient_colors: string[] | null;
  icon: string | null;
  icon_color: string | null;
}

export interface StatisticsReport {
  period: { start: string; end: string };
  total_minutes: number;
  items: StatisticsItem[];
}

export interface StatisticsHistoryParams {
  itemType: GroupBy;
  itemId: number | null;
  periodType: "day" | "week" | "month";
  count?: number;
  offset?: number;
  weekStartDay?: number;
}

export interface HistoryDataPoint {
  period_label: string;
  start_date: string;
  end_date: string;
  minutes: number;
  goal_minutes: number | null;
}

export interface StatisticsHistory {
  item: {
    name: string;
    icon: string | null;
    icon_color: string | null;
    color: string;
    gradient_colors: string[] | null;
  };
  goal_type: GoalType | null;
  data_points: HistoryDataPoint[];
}

export interface DesktopRelease {
  version: string;
  download_url: string;
}

export type DesktopVersionInfo = Record<"macos" | "linux" | "windows", DesktopRelease>;

export type DeleteActivityMode = "check" | "soft" | "hard";

export interface ReorderActivityResult {
  activities: Activity[];
  rebalanced: boolean;
}

export interface ReorderAreaResult {
  areas: Area[];
  rebalanced: boolean;
}

export interface OfflineSegmentPayload {
  client_id: string;
  server_id: number | null;
  activity_id: number;
  start_time: string;
  end_time: string;
}

export interface OfflineSyncRequest {
  segments: OfflineSegmentPayload[];
  open_segment: Omit<OfflineSegmentPayload, "end_time"> | null;
  offline_since: string | null;
  offline_until: string;
  client_now: string;
}

export interface OfflineSyncResponse {
  applied: string[];
  current_entry?: TimeEntry | null;
}

export interface EntryChangeResult {
  entry: TimeEntry;
  merged_entry_ids: number[];
}

export interface SplitEntryResult {
  first_entry: TimeEntry;
  second_entry: TimeEntry;
}

export interface VerifyEmailResult {
  message: string;
  user?: User;
}

export interface PosthogIdentity {
  distinct_id: string;
  hash: string;
}
