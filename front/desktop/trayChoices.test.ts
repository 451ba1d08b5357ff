import { describe, expect, it } from "vitest";
import type { Activity } from "@front/core/api/types";
import { trayChoices } from "./trayChoices";

const activity = (id: number, trackable = true) =>
  ({
    id,
    name: `A${id}`,
    trackable,
    icon: null,
    icon_color: null,
    parent_id: null,
    order: id,
    assignments: [],
  }) as unknown as Activity;
const all = Array.from({ length: 14 }, (_, i) => activity(i + 1, i + 1 !== 13));

describe("trayChoices", () => {
  it("offers likely then recent, never the running one, groups or unsuggested ones, eight at most", () => {
    const ids = trayChoices(all, { next: [9], aroundNow: [8, 1], recent: [1, 2, 3, 13, 4, 5, 6, 7, 10, 11] }, 1).map(
      (a) => a.id,
    );
    expect(ids).toEqual([9, 8, 2, 3, 4, 5, 6, 7]);
  });

  it("offers nothing before anything was tracked", () => {
    expect(trayChoices(all, { next: [], aroundNow: [], recent: [] }, null)).toEqual([]);
  });
});
