// The period's activities as buttons that start, switch or stop tracking them.
import { Target } from "lucide-react";
import type { Activity, Area } from "@front/core/api/types";
import { ActivityIcon } from "@front/catalogue/icons/ActivityIcon";
import { toggleActivity, useTimeTracking } from "@front/core/tracking/useTimeTracking";
import { cn } from "@front/ui/cn";
import { formatGoalDuration } from "@front/statistics/periods";
import { activityStripe, goalOf, scheduledCountText, type GoalField } from "./goalViewRules";

export function GoalActivityList({
  activities,
  areas,
  field,
}: {
  activities: readonly Activity[];
  areas: readonly Area[];
  field: GoalField;
}) {
  const tracking = useTimeTracking();
  const runningId = tracking.currentEntry?.activity_id ?? null;
  const names = new Map(activities.map((a) => [a.id, a.name]));
  return (
    <section aria-labelledby="activities-title" className="rounded-lg border border-border bg-card p-4">
      <h2 id="activities-title" className="text-lg font-semibold">
        Activities
      </h2>
      <p className="mb-3 text-sm text-muted-foreground">{scheduledCountText(activities.length)}</p>
      <ul className="space-y-2">
        {activities.map((activity) => {
          const running = runningId === activity.id;
          const goal = goalOf(activity, field);
          const parent = activity.parent_id !== null ? names.get(activity.parent_id) : undefined;
          return (
            <li key={activity.id}>
              <button
                type="button"
                data-testid="goal-activity"
                data-name={activity.name}
                data-running={running}
                aria-pressed={running}
                onClick={() =>
                  void toggleActivity(tracking, { id: activity.id, trackable: activity.trackable ?? true })
                }
                className={cn(
                  "relative flex w-full items-center gap-3 overflow-hidden rounded-md border border-border py-2 pl-4 pr-3 text-left outline-none hover:bg-muted focus-visible:ring-[3px] focus-visible:ring-primary/40",
                  running && "bg-red-50 dark:bg-red-950/40",
                )}
              >
                <span
                  aria-hidden
                  className="absolute inset-y-0 left-0 w-1.5"
                  style={{ background: activityStripe(activity, areas, running) }}
                />
                {running ? (
                  <span aria-hidden className="size-2 shrink-0 animate-pulse rounded-full bg-red-500" />
                ) : null}
                <ActivityIcon icon={activity.icon} color={activity.icon_color} place="list" size={20} />
                <span className="min-w-0 flex-1">
                  {parent ? <span className="block truncate text-xs text-muted-foreground">{parent}</span> : null}
                  <span className="block truncate font-medium">{activity.name}</span>
                </span>
                {goal !== null ? (
                  <span
                    data-testid="goal-badge"
                    className="inline-flex shrink-0 items-center gap-1 rounded-full bg-muted px-2 py-0.5 text-xs font-medium"
                  >
                    <Target aria-hidden className="size-3" />
                    {formatGoalDuration(goal)}
                  </span>
                ) : null}
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
