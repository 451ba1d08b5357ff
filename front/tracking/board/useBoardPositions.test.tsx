import { renderHook, waitFor } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { dataCache } from "@front/core/cache/DataCache";
import { useBoardPositions } from "./useBoardPositions";

afterEach(() => {
  vi.unstubAllGlobals();
  dataCache.clearCache();
});

it("keeps the stored cells of a board that loads them on a device that had none", async () => {
  localStorage.setItem("access_token", "t");
  const stored = [
    { activityId: 1, col: 5, row: 1 },
    { activityId: 2, col: 0, row: 0 },
  ];
  const saves: unknown[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init?: RequestInit) => {
      if (String(url).includes("tile-positions/save/")) saves.push(init?.body);
      return new Response(JSON.stringify(stored), { status: 200 });
    }),
  );
  const { result } = renderHook(() => useBoardPositions([1, 2]));
  await waitFor(() => expect(result.current.positions).toEqual(stored));
  expect(result.current.loaded).toBe(true);
  // Nothing was missing, so nothing was written over the layout another device saved.
  expect(saves).toEqual([]);
});
