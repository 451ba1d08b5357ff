import { expect, it } from "vitest";
import type { Activity } from "@front/core/api/types";
import { promptActivities } from "./promptList";

const a = (id: number, name: string, trackable = true) => ({ id, name, trackable }) as Activity;
const list = [a(1, "Deep Work"), a(2, "Reading"), a(3, "Walk the dog"), a(4, "Group", false), a(5, "Lunch")];

it.each([
  { recent: [], search: "", ids: [1, 2, 3, 5] },
  { recent: [5, 3], search: "", ids: [5, 3, 1, 2] },
  { recent: [5, 3], search: "  ", ids: [5, 3, 1, 2] },
  { recent: [], search: "K t", ids: [3] },
  { recent: [], search: "READ", ids: [2] },
  { recent: [], search: "group", ids: [] },
])("recent $recent, search '$search' lists $ids", ({ recent, search, ids }) => {
  expect(promptActivities(list, recent, search).map((x) => x.id)).toEqual(ids);
});
