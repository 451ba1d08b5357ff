import { afterEach, describe, expect, it, vi } from "vitest";
import {
  AWAY_PENDING_KEY,
  type PendingAwayChoice,
  clearPendingAwayChoice,
  loadPendingAwayChoice,
  parsePendingAwayChoice,
  savePendingAwayChoice,
} from "./awayPending";

const from = new Date("2026-03-04T22:40:00Z");
const to = new Date("2026-03-05T00:10:00Z");
const choice: PendingAwayChoice = {
  userId: 7,
  question: { kind: "ask", entryId: 31, activityId: 4, activityName: "Deep work", from, to },
  entryStart: new Date("2026-03-04T21:00:00Z"),
  edits: [
    { kind: "stop" },
    { kind: "end-at", entryId: 31, at: from, selectedDate: "2026-03-04" },
    { kind: "start", activityId: 4 },
    { kind: "paint", activityId: 9, from, to },
    { kind: "delete", entryId: 12 },
  ],
};

afterEach(() => localStorage.clear());

describe("a waiting away choice", () => {
  it("comes back after a reload as it was saved, dates and all", () => {
    savePendingAwayChoice(choice);
    expect(loadPendingAwayChoice(7)).toEqual(choice);
  });

  it("belongs to its user: another account neither sees nor clears it", () => {
    savePendingAwayChoice(choice);
    expect(loadPendingAwayChoice(8)).toBeNull();
    clearPendingAwayChoice(8);
    expect(loadPendingAwayChoice(7)).toEqual(choice);
    clearPendingAwayChoice(7);
    expect(localStorage.getItem(AWAY_PENDING_KEY)).toBeNull();
  });

  const stored = JSON.parse(JSON.stringify(choice)) as Record<string, unknown>;
  it.each([
    ["not JSON", "{"],
    ["no user", JSON.stringify({ ...stored, userId: null })],
    ["a bad date", JSON.stringify({ ...stored, entryStart: "yesterday" })],
    ["no edits", JSON.stringify({ ...stored, edits: [] })],
    ["an unknown edit", JSON.stringify({ ...stored, edits: [{ kind: "stop" }, { kind: "rename" }] })],
    ["an edit without its entry", JSON.stringify({ ...stored, edits: [{ kind: "delete" }] })],
    ["a question that is not one", JSON.stringify({ ...stored, question: { kind: "skip", reason: "off" } })],
  ])("is not sent when the stored text has %s", (_, text) => {
    expect(parsePendingAwayChoice(text)).toBeNull();
    localStorage.setItem(AWAY_PENDING_KEY, text);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    expect(loadPendingAwayChoice(7)).toBeNull();
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });
});
