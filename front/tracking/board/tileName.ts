// The accessible name of a tile: name, state, time and goal as separate phrases, in whole minutes
// so that a running tile's name changes at most once a minute and a screen reader does not chatter.
import type { GoalType } from "@front/core/api/types";
import type { TrackPeriod } from "../periodData";

const PERIOD_WORDS: Record<TrackPeriod, string> = {
  day: "today",
  week: "this week",
  month: "this month",
  year: "this year",
};

const GOAL_WORDS: Record<GoalType, string> = { maximum: "maximum", minimum: "minimum", exact: "exactly" };

const unit = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

/** Whole minutes in words: "1 hour 2 minutes", "20 minutes", "2 hours". */
export function spokenMinutes(minutes: number): string {
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  if (h === 0) return unit(m, "minute");
  return m === 0 ? unit(h, "hour") : `${unit(h, "hour")} ${unit(m, "minute")}`;
}

export interface TileNameInput {
  name: string;
  running: boolean;
  seconds: number;
  period: TrackPeriod;
  /** The goal shown on the tile, when one applies: its kind and target in minutes. */
  goal: { type: GoalType; minutes: number } | null;
}

/** "Reading, running, 1 hour 2 minutes" / "Reading, 20 minutes today, maximum 2 hours". */
export function tileName({ name, running, seconds, period, goal }: TileNameInput): string {
  const parts = [name];
  const minutes = Math.floor(seconds / 60);
  const time = minutes > 0 ? spokenMinutes(minutes) : seconds > 0 ? "less than a minute" : null;
  if (running) parts.push("running");
  // A running tile's time is today's unless the board shows a longer period.
  if (time) parts.push(running && period === "day" ? time : `${time} ${PERIOD_WORDS[period]}`);
  if (goal) parts.push(`${GOAL_WORDS[goal.type]} ${spokenMinutes(goal.minutes)}`);
  return parts.join(", ");
}
