import { expect, it } from "vitest";
import { valueToSave } from "./settingsFields";

const focus = { min: 1, max: 120 };

it.each([
  ["0", null],
  ["121", null],
  ["abc", null],
  ["", null],
  ["-5", null],
  ["25", null],
  ["45", 45],
  [" 120 ", 120],
  ["1", 1],
])("focus text %j with 25 stored saves %j", (text, expected) => {
  expect(valueToSave(text, focus, 25)).toBe(expected);
});

it("saves any valid value when nothing is stored", () => {
  expect(valueToSave("25", focus, undefined)).toBe(25);
});
