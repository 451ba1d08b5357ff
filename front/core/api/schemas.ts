// Shapes of the service's answers, checked when an answer arrives so that a malformed one fails
// there, naming the endpoint and the field, instead of deep inside a screen. The record types in
// ./types are inferred from these schemas, so the check and the types cannot drift apart.
//
// Only the fields the client reads are named; any other field of an answer is free and is passed
// on untouched. Nullable and optional follow what the service sends and what the client tolerates.
import * as v from "valibot";
import { InvalidResponseError } from "./errors";

const id = v.pipe(v.number(), v.integer());
const text = v.string();
const optionalText = v.nullable(v.string());
/** An ISO 8601 instant or a "yyyy-MM-dd" date; the client only parses it. */
const when = v.string();

export const GOAL_TYPES = ["minimum", "maximum", "exact"] as const;
export const GOAL_PERIOD_TYPES = ["daily", "workday", "weekend", "weekly", "monthly"] as const;

export const TokenPairSchema = v.object({ access: text, refresh: text });

// Stored whole and shown, so its other fields are kept in the type too.
export const SocialAccountSchema = v.looseObject({ provider: text });

// The profile keeps fields the client does not name (the cached copy is stored whole).
export const UserSchema = v.looseObject({
  id,
  email: text,
  timezone: text,
  use_areas: v.nullish(v.boolean()),
  is_email_verified: v.optional(v.boolean()),
  has_password: v.optional(v.boolean()),
  pomodoro_enabled: v.optional(v.boolean()),
  pomodoro_focus_duration: v.optional(v.number()),
  pomodoro_short_break_duration: v.optional(v.number()),
  pomodoro_long_break_duration: v.optional(v.number()),
  pomodoro_sessions_before_long_break: v.optional(v.number()),
  pomodoro_auto_switch_mode: v.optional(v.boolean()),
  pomodoro_prompt_activity_switch: v.optional(v.boolean()),
  pomodoro_extra_focus_minutes: v.optional(v.number()),
  pomodoro_extra_break_minutes: v.optional(v.number()),
  pomodoro_sound_focus_end: v.optional(text),
  pomodoro_sound_break_end: v.optional(text),
  pomodoro_sound_extra_time: v.optional(text),
  pomodoro_nudge_dismissed: v.optional(v.boolean()),
});

export const AuthResponseSchema = v.object({
  tokens: TokenPairSchema,
  user: UserSchema,
  social_account: v.optional(SocialAccountSchema),
});

export const ProfileAnswerSchema = v.object({ user: UserSchema });

/** The refresh answer: a new access token, and a new refresh token when the service rotates it. */
export const TokenRefreshSchema = v.object({
  access: v.pipe(text, v.minLength(1)),
  refresh: v.nullish(text),
});

export const AreaAssignmentSchema = v.object({ area_id: id, percentage: v.number() });

const minutesByKey = v.record(v.string(), v.number());
export const CustomScheduleSchema = v.variant("type", [
  v.object({ type: v.literal("weekly"), schedule: minutesByKey }),
  v.object({ type: v.literal("monthly"), schedule: minutesByKey }),
]);

export const ActivityGoalSchema = v.object({
  goalType: v.picklist(GOAL_TYPES),
  targetMinutes: v.number(),
  periodType: v.picklist(GOAL_PERIOD_TYPES),
  customSchedule: v.nullish(CustomScheduleSchema),
});

export const TrackedTimeSchema = v.object({ hours: v.number(), minutes: v.number(), seconds: v.number() });

const goalMinutes = v.nullish(v.number());
export const ActivitySchema = v.object({
  id,
  name: text,
  icon: optionalText,
  icon_color: optionalText,
  parent_id: v.nullable(id),
  order: v.number(),
  trackable: v.boolean(),
  assignments: v.array(AreaAssignmentSchema),
  goal: v.nullable(ActivityGoalSchema),
  todayTrackedTime: v.optional(TrackedTimeSchema),
  created_at: v.optional(when),
  updated_at: v.optional(when),
  // Only the per-period lists carry these, one each.
  dailyGoalMinutes: goalMinutes,
  weeklyGoalMinutes: goalMinutes,
  monthlyGoalMinutes: goalMinutes,
});

export const AreaSchema = v.object({ id, name: text, color: optionalText });

export const TimeEntrySchema = v.object({
  id,
  activity_id: id,
  activity_name: text,
  activity_icon: optionalText,
  activity_icon_color: optionalText,
  start_time: when,
  end_time: v.nullable(when),
  duration: v.nullable(v.number()),
  is_active: v.boolean(),
  today_start_time: v.nullable(when),
  created_at: when,
  updated_at: when,
});

export const TilePositionSchema = v.object({ activityId: id, col: v.number(), row: v.number() });

const colors = v.nullable(v.array(text));
export const StatisticsItemSchema = v.object({
  id: v.nullable(id),
  name: text,
  minutes: v.number(),
  percentage: v.number(),
  color: text,
  gradient_colors: colors,
  icon: optionalText,
  icon_color: optionalText,
});

export const StatisticsReportSchema = v.object({
  period: v.object({ start: when, end: when }),
  total_minutes: v.number(),
  items: v.array(StatisticsItemSchema),
});

export const HistoryDataPointSchema = v.object({
  period_label: text,
  start_date: when,
  end_date: when,
  minutes: v.number(),
  goal_minutes: v.nullable(v.number()),
});

export const StatisticsHistorySchema = v.object({
  item: v.object({
    name: text,
    icon: optionalText,
    icon_color: optionalText,
    color: text,
    gradient_colors: colors,
  }),
  goal_type: v.nullable(v.picklist(GOAL_TYPES)),
  data_points: v.array(HistoryDataPointSchema),
});

export const DesktopReleaseSchema = v.object({ version: text, download_url: text });
export const DesktopVersionInfoSchema = v.object({
  macos: DesktopReleaseSchema,
  linux: DesktopReleaseSchema,
  windows: DesktopReleaseSchema,
});

export const ReorderActivityResultSchema = v.object({ activities: v.array(ActivitySchema), rebalanced: v.boolean() });
export const ReorderAreaResultSchema = v.object({ areas: v.array(AreaSchema), rebalanced: v.boolean() });

export const OfflineSyncResponseSchema = v.object({
  applied: v.array(text),
  current_entry: v.nullish(TimeEntrySchema),
});

// `summary` says what an edit did, in words ("Sleep shortened, Running moved"), for its undo toast.
export const EntryChangeResultSchema = v.object({
  entry: TimeEntrySchema,
  merged_entry_ids: v.array(id),
  summary: v.optional(text),
});
export const SplitEntryResultSchema = v.object({
  first_entry: TimeEntrySchema,
  second_entry: TimeEntrySchema,
  summary: v.optional(text),
});
export const BoundaryResultSchema = v.object({ summary: v.optional(text) });
export const SwitchResultSchema = v.object({ new_entry: TimeEntrySchema });
/** What an undo or redo wrote back: the entries as they now are, the ids it removed, and whether the catalogue changed. */
export const UndoResultSchema = v.object({
  summary: text,
  entries: v.array(TimeEntrySchema),
  removed_entry_ids: v.array(id),
  catalogue_changed: v.optional(v.boolean()),
});

export const VerifyEmailResultSchema = v.object({ message: text, user: v.optional(UserSchema) });
export const PosthogIdentitySchema = v.object({ distinct_id: text, hash: text });

// Lists: an answer of null (or no body) has always meant an empty list.
export const ActivityListSchema = v.nullish(v.array(ActivitySchema));
export const AreaListSchema = v.nullish(v.array(AreaSchema));
export const TimeEntryListSchema = v.nullish(v.array(TimeEntrySchema));
export const TilePositionListSchema = v.nullish(v.array(TilePositionSchema));
export const ActivityIdListSchema = v.nullish(v.array(id));
/** The running entry; null, an empty body or 204 mean nothing runs. */
export const CurrentEntrySchema = v.nullish(TimeEntrySchema);

// Export and import of the user's data.
export const ImportActivityPlanSchema = v.object({
  key: text,
  path: text,
  trackable: v.boolean(),
  existing_id: v.nullable(id),
  existing_path: optionalText,
  entry_count: v.number(),
});
export const ImportOverlapSchema = v.object({
  line: v.number(),
  start: when,
  end: v.nullable(when),
  activity: text,
  existing_entry_id: v.nullable(id),
  other_line: v.nullable(v.number()),
});
export const ImportPlanSchema = v.object({
  entries_in_file: v.number(),
  entries_to_add: v.number(),
  duplicates: v.number(),
  overlap_count: v.number(),
  overlaps: v.array(ImportOverlapSchema),
  first_start: v.nullable(when),
  last_end: v.nullable(when),
  activities: v.array(ImportActivityPlanSchema),
  areas_created: v.array(text),
});
export const ImportResultSchema = v.object({
  ...ImportPlanSchema.entries,
  entries_added: v.number(),
  activities_created: v.number(),
});

/** "items[2].color" for an issue's place in the answer; empty for the answer itself. */
function issuePath(issue: v.BaseIssue<unknown>): string {
  let out = "";
  for (const item of issue.path ?? []) {
    const key = item.key;
    out += typeof key === "number" ? `[${key}]` : out ? `.${String(key)}` : String(key);
  }
  return out;
}

/**
 * Returns the answer unchanged when it has the schema's shape; otherwise raises an
 * `InvalidResponseError` naming the endpoint (the path without its query) and the field.
 */
export function checkAnswer<S extends v.GenericSchema>(schema: S, answer: unknown, path: string): v.InferOutput<S> {
  const result = v.safeParse(schema, answer, { abortEarly: true });
  if (result.success) return answer as v.InferOutput<S>;
  const issue = result.issues[0];
  throw new InvalidResponseError(path.split("?")[0], issuePath(issue), issue.message);
}
