import { describe, expect, it } from "vitest";
import { keepUnchanged } from "./keepUnchanged";

const a = { id: 1, name: "Read", goal: { targetMinutes: 30 }, tags: [1, 2] };
const b = { id: 2, name: "Run", goal: null, tags: [] as number[] };

describe("keepUnchanged", () => {
  it("returns the previous list when nothing changed", () => {
    const previous = [a, b];
    expect(keepUnchanged(previous, structuredClone(previous))).toBe(previous);
  });

  it("keeps unchanged items and takes changed, new and reordered ones", () => {
    const changed = { ...structuredClone(b), goal: { targetMinutes: 10 } };
    const added = { id: 3, name: "Cook", goal: null, tags: [] };
    const result = keepUnchanged([a, b], [changed, structuredClone(a), added]);
    expect(result[0]).toBe(changed);
    expect(result[1]).toBe(a);
    expect(result[2]).toBe(added);
  });

  it.each([
    ["a nested value", { ...a, goal: { targetMinutes: 31 } }],
    ["an array element", { ...a, tags: [1, 3] }],
    ["an added key", { ...a, extra: undefined }],
  ])("sees a change in %s", (_, next) => {
    expect(keepUnchanged([a], [next])[0]).toBe(next);
  });

  it("matches items without ids by position", () => {
    const previous = [{ activity_id: 1, row: 0 }];
    expect(keepUnchanged(previous, [{ activity_id: 1, row: 0 }])).toBe(previous);
  });
});
