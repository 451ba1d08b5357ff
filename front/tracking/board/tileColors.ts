// Goal status colours of tiles and rows, and the fill's height and opacity.
import type { GoalProgress, GoalStatus } from "@front/catalogue/goals/goals";

export interface StatusColors {
  fill: string;
  icon: string;
  text: string;
  darkText: string;
}

export const STATUS_COLORS: Record<GoalStatus | "none", StatusColors> = {
  success: { fill: "#22c55e", icon: "#16a34a", text: "#15803d", darkText: "#86efac" },
  warning: { fill: "#eab308", icon: "#ca8a04", text: "#a16207", darkText: "#fde047" },
  danger: { fill: "#ef4444", icon: "#dc2626", text: "#dc2626", darkText: "#fca5a5" },
  none: { fill: "#94a3b8", icon: "#64748b", text: "#475569", darkText: "#94a3b8" },
};

export function statusKey(progress: GoalProgress | null): GoalStatus | "none" {
  return progress?.applies ? progress.status : "none";
}

/** Fill height in % (the drawing adds 4 px) and opacity for a tile. */
export function tileFill(progress: GoalProgress | null, running: boolean): { percent: number; opacity: number } {
  const hasGoal = progress?.applies === true;
  const fill = hasGoal ? progress!.fillPercent : 0;
  const goalOpacity = hasGoal ? Math.min(0.05 + progress!.progressPercent * 0.002, 0.45) : null;
  if (running) return { percent: Math.max(20, fill), opacity: Math.max(0.15, goalOpacity ?? 0.15) };
  return { percent: fill, opacity: goalOpacity ?? 0.05 };
}

export const CHIP_BAR: Record<GoalStatus, string> = {
  success: "rgba(34, 197, 94, 0.25)",
  warning: "rgba(234, 179, 8, 0.2)",
  danger: "rgba(239, 68, 68, 0.2)",
};
