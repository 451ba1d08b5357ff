import { describe, expect, it } from "vitest";
import { type CommandState, parseAppCommand, planAppCommand } from "./appCommands";

const activities = [
  { id: 1, name: "Deep work", trackable: true },
  { id: 2, name: "Sleep", trackable: true },
  { id: 3, name: "Work", trackable: false },
  { id: 4, name: "Work", trackable: true },
];
const idle: CommandState = { signedIn: true, running: null, activities, recentIds: [3, 2, 1] };
const working: CommandState = { ...idle, running: { activityId: 1, name: "Deep work" } };

describe("planAppCommand", () => {
  it.each([
    ["toggle stops what runs", "toggle", "", working, { kind: "stop", message: "Stopped Deep work" }],
    // The group (3) is skipped: the last trackable one starts.
    ["toggle starts the last one", "toggle", "", idle, { kind: "start", activityId: 2, message: "Started Sleep" }],
    [
      "toggle with no history",
      "toggle",
      "",
      { ...idle, recentIds: [3, 99] },
      { kind: "refuse", message: "No recent activity to start" },
    ],
    ["stop with nothing running", "stop", "", idle, { kind: "none", message: "Nothing was running" }],
    ["stop", "stop", "", working, { kind: "stop", message: "Stopped Deep work" }],
    [
      "switch by name, any case",
      "switch",
      " sleep ",
      working,
      { kind: "switch", activityId: 2, message: "Switched from Deep work to Sleep" },
    ],
    [
      "switch starts when idle",
      "switch",
      "Deep work",
      idle,
      { kind: "start", activityId: 1, message: "Started Deep work" },
    ],
    ["switch to what runs", "switch", "Deep work", working, { kind: "none", message: "Deep work is already running" }],
    // A group and an activity share the name: the trackable one is meant.
    [
      "switch past a group of that name",
      "switch",
      "Work",
      idle,
      { kind: "start", activityId: 4, message: "Started Work" },
    ],
    [
      "switch to an unknown name",
      "switch",
      "Gardening",
      working,
      { kind: "refuse", message: 'No activity is named "Gardening"' },
    ],
    [
      "signed out",
      "toggle",
      "",
      { ...working, signedIn: false },
      { kind: "refuse", message: "Not signed in to Orvella" },
    ],
  ] as const)("%s", (_, command, activity, state, plan) => {
    expect(planAppCommand({ id: "1", command, activity }, state)).toEqual(plan);
  });

  it("refuses a group that has no trackable namesake", () => {
    const groups = { ...idle, activities: [{ id: 3, name: "Work", trackable: false }] };
    expect(planAppCommand({ id: "1", command: "switch", activity: "work" }, groups).kind).toBe("refuse");
  });
});

describe("parseAppCommand", () => {
  it.each([
    [
      { id: "7", command: "switch", activity: "Sleep" },
      { id: "7", command: "switch", activity: "Sleep" },
    ],
    [{ id: "7", command: "erase", activity: "" }, null],
    [{ id: 7, command: "stop", activity: "" }, null],
    ["stop", null],
  ])("%j", (payload, expected) => {
    expect(parseAppCommand(payload)).toEqual(expected);
  });
});
