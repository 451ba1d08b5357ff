import { describe, expect, it } from "vitest";
import { offlineStatusLine } from "./offlineTexts";

const status = (pending: number, syncing = false, lastSyncedCount = 0, lastSyncedAt = 0) => ({
  pending,
  syncing,
  lastSyncedCount,
  lastSyncedAt,
});

describe("offline status line", () => {
  const now = 100_000;
  it.each([
    [false, status(2), "amber", "Offline — 2 changes saved on this device, will sync when you’re back online."],
    [false, status(1), "amber", "Offline — 1 change saved on this device, will sync when you’re back online."],
    [false, status(0), "amber", "Offline — tracking is saved on this device and will sync when you’re back online."],
    [true, status(3, true), "blue", "Syncing 3 changes…"],
    [true, status(0, true), "blue", "Syncing…"],
    [true, status(0, false, 1, now - 3999), "green", "Synced 1 change."],
  ])("online=%s %j", (online, value, tone, text) => {
    expect(offlineStatusLine(online, value, now)).toMatchObject({ tone, text });
  });

  it.each([
    ["synced more than 4 s ago", status(0, false, 2, now - 4000)],
    ["a sync that applied nothing", status(0, false, 0, now)],
  ])("says nothing online when %s", (_name, value) => {
    expect(offlineStatusLine(true, value, now)).toBeNull();
  });
});
