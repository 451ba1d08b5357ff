import { render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ToastProvider } from "@front/ui/toast";
import { HttpError, SessionExpiredError } from "@front/core/api/errors";
import { dataCache } from "@front/core/cache/DataCache";
import { UNDO_TOAST_MS } from "@front/ui/undo";
import { useActivities, withToasts } from "./useActivities";

afterEach(() => {
  vi.unstubAllGlobals();
  dataCache.clearCache();
});

describe("change toasts", () => {
  const deleteTexts = {
    success: () => "Activity deleted",
    failure: "Failed to delete activity",
    toastFieldErrors: (fields: Record<string, unknown>) => !("time_entry_count" in fields),
  };
  it.each([
    ["success", async () => "ok", deleteTexts, ["Activity deleted", "success"]],
    [
      "a deletion in the edit log offers Undo",
      async () => "ok",
      { ...deleteTexts, undoable: true },
      ["Activity deleted", "success", UNDO_TOAST_MS, expect.objectContaining({ label: "Undo" })],
    ],
    [
      "entries block the delete: the dialog tells",
      () => Promise.reject(new HttpError("Has entries", 409, { time_entry_count: 2 })),
      deleteTexts,
      null,
    ],
    [
      "other field errors on delete",
      () => Promise.reject(new HttpError("Protected", 400, { detail: "Protected" })),
      deleteTexts,
      ["Protected", "error"],
    ],
    [
      "a form's field errors",
      () => Promise.reject(new HttpError("Name taken", 400, { name: ["Name taken"] })),
      { failure: "Failed to create activity" },
      null,
    ],
    [
      "no message",
      () => Promise.reject(new Error("")),
      { failure: "Failed to create activity" },
      ["Failed to create activity", "error"],
    ],
    [
      "session expiry is silent",
      () => Promise.reject(new SessionExpiredError()),
      { failure: "Failed to create activity" },
      null,
    ],
  ])("%s", async (_name, run, texts, toast) => {
    const showToast = vi.fn();
    await withToasts(run as () => Promise<unknown>, showToast, texts).catch(() => undefined);
    if (toast) expect(showToast).toHaveBeenCalledWith(...toast);
    else expect(showToast).not.toHaveBeenCalled();
  });
});

describe("useActivities", () => {
  it("shows an error toast when the first load fails", async () => {
    localStorage.setItem("access_token", "t");
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response(JSON.stringify({ detail: "Catalogue unavailable" }), { status: 500 })),
    );
    function Screen() {
      useActivities();
      return null;
    }
    render(
      <ToastProvider>
        <Screen />
      </ToastProvider>,
    );
    expect((await screen.findByRole("alert")).textContent).toBe("Catalogue unavailable");
  });
});

describe("useDataCache", () => {
  it("accepts selectors that build new values and re-renders only when the selection changes", async () => {
    const { useDataCache } = await import("@front/core/cache/useDataCache");
    let renders = 0;
    function Screen() {
      renders++;
      const list = useDataCache((s) => s.activitiesByDate["2025-03-10"] ?? []);
      const flags = useDataCache((s) => ({ loading: s.isLoadingAreas }));
      return <p>{`${list.length}-${flags.loading}`}</p>;
    }
    render(<Screen />);
    const before = renders;
    dataCache.invalidateDateCache();
    expect(renders).toBe(before);
    expect(screen.getByText("0-false")).toBeTruthy();
  });
});

describe("useDataCache with a changing selector", () => {
  it("follows a selector that depends on a prop", async () => {
    const { useDataCache } = await import("@front/core/cache/useDataCache");
    localStorage.setItem("access_token", "t");
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response("[]")),
    );
    await dataCache.fetchTimeEntriesByDate("2025-03-11");
    function Day({ date }: { date: string }) {
      const loaded = useDataCache((s) => date in s.timeEntriesFetchedAt);
      return <p>{`${date}:${loaded}`}</p>;
    }
    const view = render(<Day date="2025-03-10" />);
    expect(screen.getByText("2025-03-10:false")).toBeTruthy();
    view.rerender(<Day date="2025-03-11" />);
    expect(screen.getByText("2025-03-11:true")).toBeTruthy();
  });
});
