import { afterEach, describe, expect, it, vi } from "vitest";
import { dataCache } from "@front/core/cache/DataCache";
import { UNDO_TOAST_MS, undoStep } from "./undo";

afterEach(() => {
  vi.unstubAllGlobals();
  dataCache.clearCache();
});

/** The service as the undo sees it: `answer` for the undo itself, empty lists for the rest. */
function service(answer: { status: number; body: unknown }) {
  const asked: string[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string) => {
      const path = new URL(String(url)).pathname.replace(/^\/api\//, "");
      asked.push(path);
      const reply = path === "time-tracking/undo/" ? answer : { status: 200, body: [] };
      return new Response(JSON.stringify(reply.body), { status: reply.status });
    }),
  );
  return asked;
}

describe("undoStep", () => {
  it.each([
    ["a day edit leaves the catalogue alone", false, []],
    ["a catalogue deletion reads activities, areas and tiles anew", true, ["activities/", "areas/", "tile-positions/"]],
  ])("%s", async (_name, catalogue, reads) => {
    localStorage.setItem("access_token", "t");
    const asked = service({
      status: 200,
      body: { summary: "Chess deleted", entries: [], removed_entry_ids: [], catalogue_changed: catalogue },
    });
    const showToast = vi.fn();
    await undoStep(false, showToast);
    await vi.waitFor(() => expect(asked.filter((p) => p !== "time-tracking/undo/").sort()).toEqual(reads));
    expect(showToast).toHaveBeenCalledWith(
      "Undone: Chess deleted",
      "success",
      UNDO_TOAST_MS,
      expect.objectContaining({ label: "Redo" }),
    );
  });

  it("says why the service refused", async () => {
    localStorage.setItem("access_token", "t");
    service({ status: 409, body: { detail: "This was changed on another device." } });
    const showToast = vi.fn();
    await undoStep(false, showToast);
    expect(showToast).toHaveBeenCalledWith("This was changed on another device.", "error");
  });
});
