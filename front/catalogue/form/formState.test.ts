import { describe, expect, it } from "vitest";
import type { Activity } from "@front/core/api/types";
import {
  buildActivityInput,
  initialFormState,
  serverFieldErrors,
  validateForm,
  type ActivityFormState,
} from "./formState";

const base = (patch: Partial<ActivityFormState> = {}): ActivityFormState => ({
  ...initialFormState(null),
  name: "Tennis",
  ...patch,
});

const STORED: Activity = {
  id: 4,
  name: "Reading",
  icon: "icon:book",
  icon_color: "#ef4444",
  parent_id: 2,
  order: 0,
  trackable: false,
  assignments: [{ area_id: 1, percentage: 100 }],
  goal: { goalType: "maximum", periodType: "workday", targetMinutes: 30 },
};

describe("initialFormState", () => {
  it("starts a new activity trackable under the requested parent, and an edit from the stored one", () => {
    expect(initialFormState(null, { parent_id: 9 })).toMatchObject({
      name: "",
      icon: "",
      iconColor: "#3b82f6",
      parent_id: 9,
      assignments: [],
      trackableEnabled: true,
      goalEnabled: false,
      goalType: "minimum",
      periodType: "daily",
      targetMinutes: 0,
    });
    expect(initialFormState(STORED)).toMatchObject({
      name: "Reading",
      icon: "icon:book",
      iconColor: "#ef4444",
      parent_id: 2,
      assignments: [{ area_id: 1, percentage: 100 }],
      trackableEnabled: false,
      goalEnabled: true,
      goalType: "maximum",
      periodType: "workday",
      targetMinutes: 30,
    });
  });
});

describe("buildActivityInput", () => {
  const areas = { usesAreas: true };
  it.each([
    [
      "a vector icon keeps its colour",
      base({ icon: " icon:book ", iconColor: "#10b981" }),
      areas,
      { icon: "icon:book", icon_color: "#10b981" },
    ],
    [
      "an emoji drops a colour picked earlier",
      base({ icon: "🎾", iconColor: "#10b981" }),
      areas,
      { icon: "🎾", icon_color: null },
    ],
    ["no icon", base({ icon: "  " }), areas, { icon: null, icon_color: null }],
    ["the name goes as typed", base({ name: "  Tennis " }), areas, { name: "  Tennis " }],
    [
      "trackable with areas sends the shares",
      base({ assignments: [{ area_id: 3, percentage: 100 }] }),
      areas,
      { trackable: true, assignments: [{ area_id: 3, percentage: 100 }] },
    ],
    [
      "a folder sends no shares",
      base({ trackableEnabled: false, assignments: [{ area_id: 3, percentage: 100 }] }),
      areas,
      { trackable: false, assignments: [] },
    ],
    [
      "areas off sends no shares",
      base({ assignments: [{ area_id: 3, percentage: 100 }] }),
      { usesAreas: false },
      { assignments: [] },
    ],
    [
      "a hidden section sends the shares as held",
      base({ assignments: [{ area_id: 3, percentage: 100 }] }),
      { usesAreas: false, hideTrackable: true },
      { trackable: true, assignments: [{ area_id: 3, percentage: 100 }] },
    ],
    ["goal off", base({ targetMinutes: 30 }), areas, { goal: null }],
    [
      "goal on",
      base({ goalEnabled: true, targetMinutes: 30 }),
      areas,
      { goal: { goalType: "minimum", periodType: "daily", targetMinutes: 30 } },
    ],
  ])("%s", (_n, state, mode, expected) => {
    expect(buildActivityInput(state, mode)).toMatchObject(expected);
  });
});

describe("validateForm", () => {
  it("names every failing field, checking shares only where they are edited", () => {
    const bad = base({
      name: "   ",
      assignments: [
        { area_id: 1, percentage: 50 },
        { area_id: 2, percentage: 49 },
      ],
      goalEnabled: true,
    });
    expect(validateForm(bad, { usesAreas: true })).toEqual({
      name: "Name is required",
      assignments: "Total percentage must equal 100% (current: 99%)",
      goal: "Please set a target duration",
    });
    expect(validateForm(bad, { usesAreas: false })).not.toHaveProperty("assignments");
    expect(validateForm({ ...bad, trackableEnabled: false }, { usesAreas: true })).not.toHaveProperty("assignments");
    expect(validateForm(base(), { usesAreas: true })).toEqual({});
  });
});

describe("serverFieldErrors", () => {
  it.each([
    [{ name: ["Name taken", "other"] }, { name: "Name taken" }],
    [
      { goal: "Bad goal", assignments: ["Unknown area"] },
      { goal: "Bad goal", assignments: "Unknown area" },
    ],
    [
      { detail: "A folder with entries cannot stop being Trackable" },
      { trackable: "A folder with entries cannot stop being Trackable" },
    ],
    [{ non_field_errors: ["trackable parent required"] }, { trackable: "trackable parent required" }],
    [{ detail: "Something else", other: ["x"] }, {}],
  ])("%j", (fields, expected) => {
    expect(serverFieldErrors(fields)).toEqual(expected);
  });
});
