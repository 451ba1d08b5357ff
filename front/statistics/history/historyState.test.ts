import { describe, expect, it } from "vitest";
import { historyAddress, initialState, navigateTo } from "./historyState";

const today = new Date(2025, 0, 15, 9, 30);
const ymd = (d: Date) => [d.getFullYear(), d.getMonth() + 1, d.getDate()];

describe("history start and addresses", () => {
  it.each([
    { query: "mode=week&date=2025-01-08", stored: null, mode: "week", date: [2025, 1, 8], follow: false },
    { query: "", stored: "month", mode: "month", date: [2025, 1, 15], follow: true },
    { query: "mode=decade", stored: "bogus", mode: "day", date: [2025, 1, 15], follow: true },
    { query: "date=2025-02-30", stored: "year", mode: "year", date: [2025, 1, 15], follow: false },
  ])("?$query with stored $stored", ({ query, stored, mode, date, follow }) => {
    if (stored) localStorage.setItem("history-view-mode", stored);
    const start = initialState(new URLSearchParams(query), today);
    expect([start.mode, ymd(start.date), start.followToday]).toEqual([mode, date, follow]);
  });

  it.each([
    { mode: "day", current: true, address: "/history" },
    { mode: "day", current: false, address: "/history?date=2025-01-08" },
    { mode: "week", current: true, address: "/history?mode=week" },
    { mode: "month", current: false, address: "/history?mode=month&date=2025-01-08" },
    { mode: "year", current: false, address: "/history?mode=year&date=2025-01-08" },
  ] as const)("$mode current=$current → $address", ({ mode, current, address }) => {
    expect(historyAddress(mode, new Date(2025, 0, 8), current)).toBe(address);
  });

  it("follows today only on today's period", () => {
    expect(navigateTo("week", new Date(2025, 0, 13), 1, today)).toMatchObject({
      followToday: true,
      address: "/history?mode=week",
    });
    expect(navigateTo("week", new Date(2025, 0, 12), 1, today)).toMatchObject({ followToday: false });
    expect(navigateTo("day", new Date(2025, 0, 14), 1, today)).toMatchObject({
      followToday: false,
      address: "/history?date=2025-01-14",
    });
  });
});
