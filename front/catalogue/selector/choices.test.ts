import { describe, expect, it } from "vitest";
import type { Activity } from "@front/core/api/types";
import {
  azTabChoices,
  descendantIds,
  likelyRanks,
  moveHighlight,
  recentTabChoices,
  treeTabChoices,
  type Choice,
} from "./choices";
import { makeActivity } from "@front/core/testing/activityFixture";

function activity(id: number, name: string, extra: Partial<Activity> = {}): Activity {
  return makeActivity(id, { name, order: 0, ...extra });
}

const names = (choices: { activity: Activity }[]) => choices.map((c) => c.activity.name);

describe("likelyRanks", () => {
  it("walks next before around-now, skipping the context activity and repeats", () => {
    expect([...likelyRanks([3, 1, 3], [2, 1, 4], 1)]).toEqual([
      [3, 0],
      [2, 1],
      [4, 2],
    ]);
  });
});

describe("recentTabChoices", () => {
  const list = [1, 2, 3, 4, 5, 6, 7, 8, 9].map((id) => activity(id, `A${id}`));
  list.push(activity(10, "Éclair"), activity(11, "apple"), activity(12, "Banana"));

  it("shows likely (five at most), then recent, then the rest by name, each activity once", () => {
    const choices = recentTabChoices(
      list,
      { next: [9, 8, 7], aroundNow: [6, 5, 4, 3], recent: [3, 9, 2, 1] },
      null,
      "",
    );
    expect(names(choices)).toEqual(["A9", "A8", "A7", "A6", "A5", "A3", "A2", "A1", "A4", "apple", "Banana", "Éclair"]);
    expect(choices[0].sectionLabel).toBe("Likely next");
    expect(choices.map((c, i) => (c.divider ? i : -1)).filter((i) => i >= 0)).toEqual([5, 8]);
  });

  it("without likely activities draws no divider above the recent ones", () => {
    const choices = recentTabChoices(list, { next: [], aroundNow: [], recent: [2] }, 5, "");
    expect(choices[0].sectionLabel).toBeUndefined();
    expect(choices[0].divider).toBe(false);
    expect(choices[1].divider).toBe(true);
  });

  it("searches each group alone and keeps the labels on the first survivor", () => {
    const choices = recentTabChoices(list, { next: [1, 12], aroundNow: [], recent: [11] }, null, "  AN ");
    expect(names(choices)).toEqual(["Banana"]);
    expect(choices[0].sectionLabel).toBe("Likely next");
    const onlyRest = recentTabChoices(list, { next: [1], aroundNow: [], recent: [2] }, null, "ppl");
    expect(names(onlyRest)).toEqual(["apple"]);
    expect(onlyRest[0].divider).toBe(false);
  });

  it("leaves the context activity out of the likely section", () => {
    const choices = recentTabChoices(list, { next: [4], aroundNow: [], recent: [] }, 4, "");
    expect(choices[0].sectionLabel).toBeUndefined();
  });
});

describe("treeTabChoices", () => {
  const tree = [
    activity(1, "Work", { trackable: false }),
    activity(2, "Website", { parent_id: 4 }),
    activity(3, "Sleep"),
    activity(4, "Projects", { parent_id: 1, trackable: false }),
    activity(5, "Empty folder", { trackable: false }),
    activity(6, "Orphan", { parent_id: 99 }),
  ];

  it("walks parents before children, siblings by name, orphans at the top", () => {
    const choices = treeTabChoices(tree, false, "");
    expect(choices.map((c) => `${c.depth}:${c.activity.name}`)).toEqual([
      "0:Empty folder",
      "0:Orphan",
      "0:Sleep",
      "0:Work",
      "1:Projects",
      "2:Website",
    ]);
  });

  it("with trackable-only greys folders that hold trackable ones and drops empty folders", () => {
    const choices = treeTabChoices(tree, true, "");
    expect(choices.map((c) => `${c.activity.name}:${c.selectable}`)).toEqual([
      "Orphan:true",
      "Sleep:true",
      "Work:false",
      "Projects:false",
      "Website:true",
    ]);
    // The arrow keys step over the greyed folders.
    const list: Choice[] = [{ kind: "none" }, ...choices];
    expect(moveHighlight(list, 2, 1)).toBe(5);
    expect(moveHighlight(list, 5, -1)).toBe(2);
    expect(moveHighlight(list, 5, 1)).toBe(5);
    expect(moveHighlight(list, 0, -1)).toBe(0);
  });

  it("a search matching a deep child shows it alone, still at its depth", () => {
    const choices = treeTabChoices(tree, false, "web");
    expect(choices.map((c) => `${c.depth}:${c.activity.name}`)).toEqual(["2:Website"]);
  });
});

describe("azTabChoices and descendants", () => {
  it("sorts by name ignoring case and accents, filtered", () => {
    const list = [activity(1, "banana"), activity(2, "Éclair"), activity(3, "Apple"), activity(4, "eagle")];
    expect(names(azTabChoices(list, ""))).toEqual(["Apple", "banana", "eagle", "Éclair"]);
    expect(names(azTabChoices(list, "A"))).toEqual(
      ["Apple", "banana", "eagle", "Éclair"].filter((n) => n.toLowerCase().includes("a")),
    );
  });

  it("finds children and their children but not the activity itself", () => {
    const list = [
      activity(1, "a"),
      activity(2, "b", { parent_id: 1 }),
      activity(3, "c", { parent_id: 2 }),
      activity(4, "d"),
    ];
    expect([...descendantIds(list, 1)].sort()).toEqual([2, 3]);
    expect(descendantIds(list, 4).size).toBe(0);
  });
});
