// A pill with the tracked time over the goal's target, filled to the goal's progress.
import type { GoalProgress } from "@front/catalogue/goals/goals";
import { formatGoalDuration } from "@front/catalogue/goals/goals";
import type { GoalType } from "@front/core/api/types";
import { Target, TrendingDown, TrendingUp } from "lucide-react";
import { cn } from "@front/ui/cn";
import { CHIP_BAR } from "../board/tileColors";
import { formatSecondsDuration } from "@front/core/time/durations";

const TREND: Record<GoalType, { Icon: typeof Target; color: string }> = {
  maximum: { Icon: TrendingDown, color: "#ef4444" },
  minimum: { Icon: TrendingUp, color: "#22c55e" },
  exact: { Icon: Target, color: "#f59e0b" },
};

const TEXT = {
  success: "text-green-800 dark:text-green-300",
  warning: "text-amber-800 dark:text-amber-300",
  danger: "text-red-700 dark:text-red-300",
};

export function GoalChip({
  seconds,
  target,
  goalType,
  progress,
}: {
  seconds: number;
  target: number;
  goalType: GoalType;
  progress: GoalProgress;
}) {
  const trend = TREND[goalType];
  return (
    <span
      data-slot="goal-chip"
      data-status={progress.status}
      className={cn(
        "relative inline-flex h-5 items-center gap-1 overflow-hidden rounded-full px-2 text-xs font-semibold tabular-nums",
        TEXT[progress.status],
      )}
      style={{ backgroundColor: "rgba(148, 163, 184, 0.1)" }}
    >
      <span
        aria-hidden
        className={cn("absolute inset-y-0 left-0", progress.fillPercent >= 100 ? "rounded-full" : "rounded-l-full")}
        style={{ width: `${progress.fillPercent}%`, backgroundColor: CHIP_BAR[progress.status] }}
      />
      {trend && <trend.Icon aria-hidden className="relative size-3 shrink-0" style={{ color: trend.color }} />}
      <span className="relative">{formatSecondsDuration(seconds)}</span>
      <span className="relative font-normal text-slate-600 dark:text-slate-300">/</span>
      <span className="relative font-normal text-slate-600 dark:text-slate-300">{formatGoalDuration(target)}</span>
    </span>
  );
}
