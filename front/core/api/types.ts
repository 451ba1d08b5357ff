// Records exchanged with the service, with field names exactly as on the wire. The answers' types
// are inferred from the runtime schemas in ./schemas; the requests' shapes are written here.
import type * as v from "valibot";
import type * as S from "./schemas";

type Out<T extends v.GenericSchema> = v.InferOutput<T>;

export type TokenPair = Out<typeof S.TokenPairSchema>;
export type SocialAccount = Out<typeof S.SocialAccountSchema>;
export type User = Out<typeof S.UserSchema>;
export type AuthResponse = Out<typeof S.AuthResponseSchema>;
export type AreaAssignment = Out<typeof S.AreaAssignmentSchema>;
export type GoalType = (typeof S.GOAL_TYPES)[number];
export type GoalPeriodType = (typeof S.GOAL_PERIOD_TYPES)[number];
export type CustomSchedule = Out<typeof S.CustomScheduleSchema>;
export type ActivityGoal = Out<typeof S.ActivityGoalSchema>;
export type TrackedTime = Out<typeof S.TrackedTimeSchema>;
export type Activity = Out<typeof S.ActivitySchema>;
export type Area = Out<typeof S.AreaSchema>;
export type TimeEntry = Out<typeof S.TimeEntrySchema>;
export type TilePosition = Out<typeof S.TilePositionSchema>;
export type StatisticsItem = Out<typeof S.StatisticsItemSchema>;
export type StatisticsReport = Out<typeof S.StatisticsReportSchema>;
export type HistoryDataPoint = Out<typeof S.HistoryDataPointSchema>;
export type StatisticsHistory = Out<typeof S.StatisticsHistorySchema>;
export type DesktopRelease = Out<typeof S.DesktopReleaseSchema>;
export type DesktopVersionInfo = Out<typeof S.DesktopVersionInfoSchema>;
export type ReorderActivityResult = Out<typeof S.ReorderActivityResultSchema>;
export type ReorderAreaResult = Out<typeof S.ReorderAreaResultSchema>;
export type OfflineSyncResponse = Out<typeof S.OfflineSyncResponseSchema>;
export type EntryChangeResult = Out<typeof S.EntryChangeResultSchema>;
export type SplitEntryResult = Out<typeof S.SplitEntryResultSchema>;
export type UndoResult = Out<typeof S.UndoResultSchema>;
export type VerifyEmailResult = Out<typeof S.VerifyEmailResultSchema>;
export type PosthogIdentity = Out<typeof S.PosthogIdentitySchema>;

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

export interface AreaInput {
  name?: string;
  color?: string | null;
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

export interface StatisticsHistoryParams {
  itemType: GroupBy;
  itemId: number | null;
  periodType: "day" | "week" | "month";
  count?: number;
  offset?: number;
  weekStartDay?: number;
}

export type DeleteActivityMode = "check" | "soft" | "hard";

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

// Export and import of the user's data.
export type ImportPlan = Out<typeof S.ImportPlanSchema>;
export type ImportResult = Out<typeof S.ImportResultSchema>;
export type ImportOverlap = Out<typeof S.ImportOverlapSchema>;
export type ImportActivityPlan = Out<typeof S.ImportActivityPlanSchema>;
export type ExportFormat = "json" | "csv" | "ics" | "timewarrior";
export type ImportFormat = "orvella" | "timewarrior" | "toggl" | "clockify";
/** "all", or a statistics period kind with its date (custom: its first and last day). */
export interface ExportParams {
  format: ExportFormat;
  periodType: "all" | "day" | "week" | "month" | "quarter" | "year" | "custom";
  date?: string;
  startDate?: string;
  endDate?: string;
  weekStartDay?: number;
}
export interface ImportInput {
  format: ImportFormat;
  content: string;
  /** Activity key of the file → the existing activity to use instead of making one. */
  mapping?: Record<string, number>;
}
