import { describe, expect, it } from "vitest";
import { exportFileName, guessImportFormat } from "./dataFiles";

describe("guessImportFormat", () => {
  it.each([
    ["export.json", '\uFEFF{\n"format":"orvella","version":1', "orvella"],
    ["timew.json", '[\n{"id":1,"start":"20240304T090000Z"}', "timewarrior"],
    ["t.csv", "User,Email,Client,Project,Task,Description,Billable,Start date,Start time,End date", "toggl"],
    ["c.csv", "Project,Client,Description,Task,Email,Tags,Billable,Start Date,Start Time,Duration (h)", "clockify"],
    ["other.csv", "a,b,c", "toggl"],
    ["notes.txt", "hello", null],
  ] as const)("%s", (name, head, format) => {
    expect(guessImportFormat(name, head)).toBe(format);
  });
});

describe("exportFileName", () => {
  it("names the range and the format", () => {
    expect(exportFileName({ format: "json", periodType: "all" })).toBe("orvella-all.json");
    expect(exportFileName({ format: "timewarrior", periodType: "week", date: "2025-03-10" })).toBe(
      "orvella-2025-03-10-week-timewarrior.json",
    );
    expect(
      exportFileName({ format: "ics", periodType: "custom", startDate: "2025-01-01", endDate: "2025-02-01" }),
    ).toBe("orvella-2025-01-01-to-2025-02-01.ics");
  });
});
