// One row of the list views: area strip, running dot, icon, name and the period's time or goal chip.
import { memo, type ReactNode } from "react";
import { DropdownMenu } from "radix-ui";
import { MoreVertical } from "lucide-react";
import type { Activity, TimeEntry } from "@front/core/api/types";
import { evaluateGoal, goalTargetForDate } from "@front/catalogue/goals/goals";
import { ActivityIcon } from "@front/catalogue/icons/ActivityIcon";
import { formatSecondsDuration } from "@front/core/time/durations";
import { cn } from "@front/ui/cn";
import { liveSecondsToday, useElapsedClock } from "@front/core/tracking/ElapsedClock";
import { optionsLabel, OptionsMenuContent, type TileMenuAction } from "../board/TileOptionsMenu";
import { menuButtonAttributes } from "@front/ui/menuButton";
import { useDisplayedSeconds } from "../board/useDisplayedSeconds";
import { ROW_CARRY_MIN, trackedSeconds } from "../displaySeconds";
import { GoalChip } from "./GoalChip";

export interface RowHandlers {
  tap(activity: Activity): void;
  menuAction(activity: Activity, action: TileMenuAction): void;
}

interface RowCommon {
  activity: Activity;
  strip: string;
  menu: { edit: boolean; delete: boolean; offline: boolean } | null;
  handlers: RowHandlers;
}

function TimeCell({ activity, seconds }: { activity: Activity; seconds: number }) {
  const goal = activity.goal;
  const target = goal ? goalTargetForDate(goal, new Date()) : null;
  if (goal && target !== null) {
    const progress = evaluateGoal(seconds / 60, target, goal.goalType);
    if (progress.applies)
      return <GoalChip seconds={seconds} target={target} goalType={goal.goalType} progress={progress} />;
  }
  if (seconds <= 0) return null;
  return (
    <span data-slot="row-time" className="text-sm tabular-nums text-muted-foreground">
      {formatSecondsDuration(seconds)}
    </span>
  );
}

function RowFrame({
  activity,
  strip,
  menu,
  handlers,
  running,
  seconds,
  disabled = false,
  dimmed = false,
  indent = 0,
  before,
  parentName,
  children,
}: RowCommon & {
  running: boolean;
  seconds: number;
  disabled?: boolean;
  dimmed?: boolean;
  indent?: number;
  before?: ReactNode;
  parentName?: string | null;
  children: ReactNode;
}) {
  return (
    <div
      data-slot="activity-row"
      data-activity-id={activity.id}
      data-active={running ? "true" : "false"}
      data-tracked-seconds={seconds}
      className={cn(
        "group relative flex items-center overflow-hidden rounded-lg border bg-card",
        running ? "border-red-300 dark:border-red-800" : "border-border",
        dimmed && "opacity-60",
      )}
      style={{ paddingLeft: indent * 20 }}
    >
      {/* The highlight pulses behind the text, so the text itself never fades. */}
      {running && <span aria-hidden className="absolute inset-0 animate-pulse bg-red-50 dark:bg-red-950/40" />}
      <span aria-hidden className="absolute inset-y-0 left-0 w-[3px]" style={{ background: strip }} />
      {before}
      <button
        type="button"
        disabled={disabled}
        aria-pressed={running}
        onClick={() => handlers.tap(activity)}
        className="relative flex min-w-0 flex-1 items-center gap-2 px-3 py-2.5 text-left outline-none focus-visible:ring-[3px] focus-visible:ring-primary/50 focus-visible:ring-inset disabled:cursor-not-allowed"
      >
        {running && (
          <span aria-hidden className="relative size-2 shrink-0">
            <span className="absolute inset-0 animate-ping rounded-full bg-red-500 opacity-75" />
            <span className="absolute inset-0 rounded-full bg-red-500" />
          </span>
        )}
        <ActivityIcon icon={activity.icon} color={activity.icon_color} place="list" />
        <span className="flex min-w-0 flex-1 flex-col">
          {parentName && <span className="truncate text-xs text-muted-foreground">{parentName}</span>}
          <span className="truncate text-sm font-medium">{activity.name}</span>
        </span>
        {children}
      </button>
      {menu && (
        <DropdownMenu.Root modal={false}>
          <DropdownMenu.Trigger asChild>
            <button
              type="button"
              aria-label={optionsLabel(activity.name)}
              {...menuButtonAttributes()}
              className="relative mr-1 flex size-7 shrink-0 items-center justify-center rounded-md text-muted-foreground outline-none hover:bg-accent focus-visible:ring-2 focus-visible:ring-primary"
            >
              <MoreVertical className="size-4" aria-hidden />
            </button>
          </DropdownMenu.Trigger>
          <OptionsMenuContent
            edit={menu.edit}
            remove={menu.delete}
            offline={menu.offline}
            onAction={(action) => handlers.menuAction(activity, action)}
          />
        </DropdownMenu.Root>
      )}
    </div>
  );
}

/** A by-area or A-Z row: carried runs of 5 s and more, dropped at midnight. */
export const FlatActivityRow = memo(function FlatActivityRow(
  props: RowCommon & { runningEntry: TimeEntry | null; parentName: string | null },
) {
  const running = props.runningEntry !== null;
  const seconds = useDisplayedSeconds(
    trackedSeconds(props.activity.todayTrackedTime),
    props.runningEntry,
    ROW_CARRY_MIN,
    true,
  );
  return (
    <RowFrame {...props} running={running} seconds={seconds}>
      <TimeCell activity={props.activity} seconds={seconds} />
    </RowFrame>
  );
});

/** A tree row: its own and its descendants' seconds, live while it or a descendant runs. */
export const TreeActivityRow = memo(function TreeActivityRow(
  props: RowCommon & {
    runningEntry: TimeEntry | null;
    holdsRunning: boolean;
    baseSeconds: number;
    depth: number;
    chevron: ReactNode;
  },
) {
  const { activity, runningEntry, holdsRunning } = props;
  const clock = useElapsedClock(holdsRunning && runningEntry !== null);
  const live = holdsRunning && runningEntry ? liveSecondsToday(runningEntry, clock) : 0;
  const seconds = props.baseSeconds + live;
  const running = runningEntry?.activity_id === activity.id;
  const leaf = !props.chevron;
  return (
    <RowFrame
      {...props}
      running={running}
      seconds={seconds}
      indent={props.depth}
      disabled={!activity.trackable && leaf}
      dimmed={!activity.trackable && leaf}
      before={props.chevron}
    >
      <TimeCell activity={activity} seconds={seconds} />
    </RowFrame>
  );
});
