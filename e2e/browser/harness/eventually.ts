// Waits until a read of the service gives what a test expects, then checks it once more so a
// failure shows the last answer.
import { expect, vi } from "vitest";

export async function eventually<T>(read: () => Promise<T>, expected: T, timeoutMs = 8_000): Promise<void> {
  await vi
    .waitFor(async () => expect(await read()).toEqual(expected), { timeout: timeoutMs, interval: 150 })
    .catch(() => undefined);
  expect(await read()).toEqual(expected);
}
