import { describe, expect, it } from "vitest";
import type { TimeEntry } from "@front/core/api/types";
import { daysWindow } from "@front/statistics/periods";
import { daySeconds, distinctEntries, groupsIn } from "./entryCounting";

function entry(
  id: number,
  activity: number,
  start: string,
  end: string | null,
  todayStart: string | null = null,
): TimeEntry {
  return {
    id,
    activity_id: activity,
    activity_name: `A${activity}`,
    activity_icon: null,
    activity_icon_color: null,
    start_time: new Date(start).toISOString(),
    end_time: end ? new Date(end).toISOString() : null,
    duration: null,
    is_active: end === null,
    today_start_time: todayStart ? new Date(todayStart).toISOString() : null,
    created_at: "",
    updated_at: "",
  };
}

describe("history counting", () => {
  const monday = new Date(2025, 0, 6);
  const tuesday = new Date(2025, 0, 7);

  it("gives each day only its part of an entry across midnight", () => {
    const late = entry(1, 1, "2025-01-06T23:00:00", "2025-01-07T01:00:00");
    const now = new Date("2025-01-07T12:00:00").getTime();
    expect([daySeconds([late], monday, now), daySeconds([late], tuesday, now)]).toEqual([3600, 3600]);
  });

  it("counts a running entry begun yesterday in both days", () => {
    const running = entry(2, 1, "2025-01-06T23:00:00", null, "2025-01-07T00:00:00");
    const now = new Date("2025-01-07T00:30:00").getTime();
    expect([daySeconds([running], monday, now), daySeconds([running], tuesday, now)]).toEqual([3600, 1800]);
  });

  it("groups a week's entries once each, two of one activity making ×2", () => {
    const a = entry(3, 1, "2025-01-06T10:00:00", "2025-01-06T10:10:00");
    const b = entry(4, 1, "2025-01-06T11:00:00", "2025-01-06T11:05:00");
    const c = entry(5, 2, "2025-01-06T23:00:00", "2025-01-07T00:30:00");
    const all = distinctEntries([[a, b, c], [c]]);
    const groups = groupsIn(all, Date.now(), daysWindow(monday, new Date(2025, 0, 12)));
    expect(groups.map((g) => [g.activityId, g.totalSec, g.count])).toEqual([
      [2, 5400, 1],
      [1, 900, 2],
    ]);
  });
});
