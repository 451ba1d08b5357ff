import { describe, expect, it } from "vitest";
import { flagCodeOf, parseIconValue, SPECIAL_FLAGS } from "./iconValue";

describe("parseIconValue", () => {
  it.each([
    ["icon:running", { kind: "vector", name: "running" }],
    ["icon:mapmarker", { kind: "vector", name: "mapmarker" }],
    ["icon:nosuchicon", { kind: "text", text: "icon:nosuchicon" }],
    ["icon:", { kind: "text", text: "icon:" }],
    ["Icon:running", { kind: "text", text: "Icon:running" }],
    ["🇺🇦", { kind: "flag", code: "ua" }],
    ["🇩🇪", { kind: "flag", code: "de" }],
    ["🇦🇿", { kind: "flag", code: "az" }],
    ["🏳️‍🌈", { kind: "text", text: "🏳️‍🌈" }],
    ["🏃", { kind: "text", text: "🏃" }],
    ["Work", { kind: "text", text: "Work" }],
    ["", { kind: "none" }],
    ["   ", { kind: "none" }],
    [null, { kind: "none" }],
    [undefined, { kind: "none" }],
  ])("reads %j", (icon, expected) => {
    expect(parseIconValue(icon)).toEqual(expected);
  });

  it("draws every special flag as text", () => {
    expect(SPECIAL_FLAGS).toHaveLength(7);
    for (const flag of SPECIAL_FLAGS) expect(parseIconValue(flag)).toEqual({ kind: "text", text: flag });
  });
});

describe("flagCodeOf", () => {
  it.each([
    ["🇯🇵", "jp"],
    ["🇺🇸 trip", "us"],
    // A lone regional indicator is two code units, too short for a flag.
    ["🇺", null],
    ["🇺x", null],
    ["de", null],
    ["🏴‍☠️", null],
  ])("%j → %j", (text, code) => {
    expect(flagCodeOf(text)).toBe(code);
  });
});
