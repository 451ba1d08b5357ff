// One square of the board: icon, name, time, goal line, fill and the running marks. Memoised; only
// the running tile follows the shared clock, redrawing once a minute and writing its seconds between.
import { memo, useLayoutEffect, useRef, type CSSProperties } from "react";
import { Target, TrendingDown, TrendingUp } from "lucide-react";
import type { Activity, GoalType, TimeEntry } from "@front/core/api/types";
import { evaluateGoal, formatGoalDuration, goalTargetForDate } from "@front/catalogue/goals/goals";
import { ActivityIcon } from "@front/catalogue/icons/ActivityIcon";
import { cn } from "@front/ui/cn";
import { TILE_CARRY_MIN, trackedSeconds } from "../displaySeconds";
import type { TrackPeriod } from "../periodData";
import { PressRing } from "./PressRing";
import { STATUS_COLORS, statusKey, tileFill } from "./tileColors";
import { tileName } from "./tileName";
import { TileOptionsMenu, type TileHandlers } from "./TileOptionsMenu";
import { tileSecondsWriter, useDisplayedSeconds, writeTileTime } from "./useDisplayedSeconds";

export type { TileHandlers };

export interface ActivityTileProps {
  activity: Activity;
  /** The running entry, given only to the tile of its activity. */
  runningEntry: TimeEntry | null;
  left: number;
  top: number;
  size: number;
  fullscreen: boolean;
  menu: { edit: boolean; delete: boolean; offline: boolean } | null;
  menuOpen: boolean;
  pressRing: boolean;
  dragging: boolean;
  slideX: number;
  slideY: number;
  handlers: TileHandlers;
  /** The tile's visual cell, which the board's arrow keys move between. */
  cellIndex: number;
  /** Whether this tile is the board's one Tab stop. */
  tabStop: boolean;
  period: TrackPeriod;
}

const GOAL_MARK: Record<GoalType, { word: string; Icon: typeof Target; color: string }> = {
  maximum: { word: "max", Icon: TrendingDown, color: "#ef4444" },
  minimum: { word: "min", Icon: TrendingUp, color: "#22c55e" },
  exact: { word: "exact", Icon: Target, color: "#f59e0b" },
};

const BUBBLES = [12, 30, 48, 66, 84];

// Status-coloured text sits on a light (dark) backdrop so it stays readable over the goal fill.
const TEXT_BACKDROP = "bg-white/95 dark:bg-slate-950/85";

export const ActivityTile = memo(function ActivityTile(props: ActivityTileProps) {
  const { activity, runningEntry, size, fullscreen, handlers } = props;
  const running = runningEntry !== null;
  const tileRef = useRef<HTMLButtonElement>(null);
  const timeRef = useRef<HTMLSpanElement>(null);
  const seconds = useDisplayedSeconds(
    trackedSeconds(activity.todayTrackedTime),
    runningEntry,
    TILE_CARRY_MIN,
    false,
    tileSecondsWriter(tileRef, timeRef),
  );
  useLayoutEffect(() => writeTileTime(timeRef.current, seconds), [seconds]);
  const s = size / 100;
  const px = (value: number) => Math.round(value * s);

  const goal = activity.goal;
  const target = goal ? goalTargetForDate(goal, new Date()) : null;
  const progress = goal && target !== null ? evaluateGoal(seconds / 60, target, goal.goalType) : null;
  const colors = STATUS_COLORS[statusKey(progress)];
  const fill = tileFill(progress, running);
  const mark = goal && target !== null && target > 0 && progress?.applies ? GOAL_MARK[goal.goalType] : null;
  const textVars = { "--tile-text": colors.text, "--tile-text-dark": colors.darkText } as CSSProperties;

  return (
    <div
      data-slot="activity-tile-cell"
      className="group absolute"
      style={{
        left: props.left,
        top: props.top,
        width: size,
        height: size,
        // The running tile paints above the rest of the board: whatever paints after an animated
        // layer gets layers of its own, and the whole board after it would be re-layered on a tap.
        zIndex: running ? 1 : undefined,
        transform: `translate(${props.slideX}px, ${props.slideY}px) scale(${props.dragging ? 0.9 : 1})`,
        opacity: props.dragging ? 0.4 : 1,
        transition: "transform 150ms ease-out, opacity 150ms",
      }}
    >
      <button
        ref={tileRef}
        type="button"
        data-slot="activity-tile"
        data-activity-id={activity.id}
        data-active={running ? "true" : "false"}
        data-tracked-seconds={seconds}
        data-cell-index={props.cellIndex}
        tabIndex={props.tabStop ? 0 : -1}
        // The name says "running" and the time in minutes; the ticking clock inside stays out of it.
        aria-label={tileName({
          name: activity.name,
          running,
          seconds,
          period: props.period,
          goal: mark && target !== null ? { type: goal!.goalType, minutes: target } : null,
        })}
        title={activity.name}
        onClick={() => handlers.tap(activity.id)}
        onMouseDown={(e) => handlers.mouseDown(activity.id, e)}
        onTouchStart={(e) => handlers.touchStart(activity.id, e)}
        onContextMenu={(e) => e.preventDefault()}
        className={cn(
          "relative flex size-full select-none flex-col items-center overflow-hidden rounded-2xl border border-white/60 bg-white/70 text-foreground shadow-sm transition-colors outline-none",
          "hover:bg-white/90 focus-visible:ring-[3px] focus-visible:ring-primary/60 dark:border-white/10 dark:bg-white/10 dark:hover:bg-white/15",
          "[-webkit-touch-callout:none]",
        )}
        style={textVars}
      >
        <span
          aria-hidden
          data-slot="tile-fill"
          className="pointer-events-none absolute inset-x-0 bottom-0"
          style={{ height: `calc(${fill.percent}% + 4px)`, opacity: fill.opacity }}
        >
          {/* The body before the wave: one colour blends the same in either order, and nothing static
              then paints after the animated wave. */}
          <span className="absolute inset-0" style={{ backgroundColor: colors.fill }} />
          {running && (
            <span
              className="orv-tile-wave absolute -top-1.5 left-0 h-3 w-[200%] rounded-[50%]"
              style={{ backgroundColor: colors.fill }}
            />
          )}
          {running &&
            BUBBLES.map((x, i) => (
              <span
                key={x}
                className="orv-tile-bubble absolute bottom-0 size-1.5 rounded-full bg-white"
                style={{ left: `${x}%`, animationDelay: `${i * 0.45}s` }}
              />
            ))}
        </span>

        <span className="shrink-0" style={{ height: px(14), marginTop: px(6) }} />

        <span className="relative flex min-h-0 w-full flex-1 flex-col items-center justify-center gap-1 px-1.5">
          <span
            aria-hidden
            className="flex shrink-0 items-center justify-center"
            style={{
              width: px(32),
              height: px(32),
              filter: running ? `drop-shadow(0 0 ${px(6)}px rgba(239, 68, 68, 0.7))` : undefined,
            }}
          >
            <ActivityIcon icon={activity.icon} color={activity.icon_color} place="tile" size={px(32)} />
          </span>
          <span
            data-slot="tile-name"
            className={cn(
              // One line with an ellipsis: the name's box is often only one line high, and a two-line
              // clamp there cut the second line off without any mark.
              "w-full truncate text-center leading-tight font-medium",
            )}
            style={{ fontSize: fullscreen ? 14 : px(14) }}
          >
            {activity.name}
          </span>
        </span>

        <span className="shrink-0" style={{ height: px(20), marginBottom: px(6) }} />

        {running && (
          <>
            <span
              aria-hidden
              className="pointer-events-none absolute inset-0 animate-pulse rounded-2xl border-2 border-red-500"
            />
            <span
              aria-hidden
              className="pointer-events-none absolute"
              style={{ left: px(8), bottom: px(8), width: 8, height: 8 }}
            >
              <span className="absolute inset-0 rounded-full bg-red-500" />
              <span className="absolute inset-0 animate-ping rounded-full bg-red-500 opacity-75" />
            </span>
          </>
        )}
        {props.pressRing && <PressRing size={size} scale={s} />}
      </button>
      {/* Goal and time in their short forms lie over the tile, not inside it: the tile's name says
          them in words, and text inside the button that its name lacks misleads speech input. */}
      <div
        aria-hidden
        className="pointer-events-none absolute inset-0 flex flex-col items-center overflow-hidden rounded-2xl"
        style={textVars}
      >
        <span
          data-slot="tile-goal"
          className="relative flex w-full items-center justify-center gap-0.5"
          // The right padding keeps the badge clear of the options button in the top right corner.
          style={{ height: px(14), marginTop: px(6), fontSize: px(10), paddingLeft: px(6), paddingRight: px(28) }}
        >
          {mark && target !== null && (
            <>
              <mark.Icon
                aria-hidden
                className={cn("shrink-0", running && "orv-tile-blink")}
                style={{ width: px(14), height: px(14), color: mark.color }}
              />
              <span
                className={cn(
                  "min-w-0 truncate rounded px-0.5 text-[var(--tile-text)] dark:text-[var(--tile-text-dark)]",
                  TEXT_BACKDROP,
                )}
              >
                {formatGoalDuration(target)} <b>{mark.word}</b>
              </span>
            </>
          )}
        </span>
        <span className="flex-1" />
        <span
          className="relative flex w-full items-center justify-center"
          style={{ height: px(20), marginBottom: px(6) }}
        >
          {seconds > 0 && (
            <span
              ref={timeRef}
              data-slot="tile-time"
              className={cn(
                "rounded px-1 font-bold tabular-nums",
                progress?.applies && ["text-[var(--tile-text)] dark:text-[var(--tile-text-dark)]", TEXT_BACKDROP],
              )}
              style={{ fontSize: px(13) }}
            />
          )}
        </span>
      </div>
      {props.menu && (
        <TileOptionsMenu
          activityId={activity.id}
          name={activity.name}
          tile={tileRef}
          open={props.menuOpen}
          edit={props.menu.edit}
          remove={props.menu.delete}
          offline={props.menu.offline}
          handlers={handlers}
        />
      )}
    </div>
  );
});
