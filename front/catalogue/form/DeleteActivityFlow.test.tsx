import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import type { DeleteActivityMode } from "@front/core/api/types";
import { HttpError } from "@front/core/api/errors";
import { DeleteActivityFlow, type DeleteDialogVariant } from "./DeleteActivityFlow";

const withEntries = (n: number) =>
  new HttpError("Activity has time entries", 409, { detail: "has entries", time_entry_count: n });
const broken = () => new HttpError("Server error", 500, { detail: "boom" });

/** The service's answers to the delete calls, in order. */
function harness(variant: DeleteDialogVariant, answers: (Error | null)[]) {
  const calls: DeleteActivityMode[] = [];
  const deleted = vi.fn();
  const deleteActivity = vi.fn(async (_id: number, mode: DeleteActivityMode) => {
    calls.push(mode);
    const answer = answers.shift();
    if (answer) throw answer;
  });
  function Host() {
    const [open, setOpen] = useState(true);
    return (
      <>
        <output data-testid="open">{String(open)}</output>
        <DeleteActivityFlow
          open={open}
          onOpenChange={setOpen}
          activity={{ id: 5, name: "Tennis" }}
          variant={variant}
          deleteActivity={deleteActivity}
          onDeleted={deleted}
        />
      </>
    );
  }
  render(<Host />);
  return { calls, deleted, isOpen: () => screen.getByTestId("open").textContent === "true" };
}

const click = async (name: string) => {
  await act(async () => {
    fireEvent.click(screen.getByRole("button", { name }));
  });
};

// Rendering Radix dialogs in jsdom is slow on a busy machine.
describe("DeleteActivityFlow", { timeout: 20_000 }, () => {
  it("deletes an activity without entries with one request", async () => {
    const h = harness("settings", [null]);
    expect(screen.getByText(/This will permanently delete/).textContent).toBe(
      'This will permanently delete "Tennis". This cannot be undone.',
    );
    await click("Delete");
    expect(h.calls).toEqual(["check"]);
    expect(h.isOpen()).toBe(false);
    expect(h.deleted).toHaveBeenCalledWith("check");
  });

  it.each([
    ["Remove activity only", "soft"],
    ["Remove activity & time", "hard"],
  ])("with entries, %s follows with mode %s", async (button, mode) => {
    const h = harness("settings", [withEntries(1), null]);
    await click("Delete");
    expect(screen.getByText(/has 1 time entry\./).textContent).toBe('Activity "Tennis" has 1 time entry.');
    expect(screen.getByText("Choose how to remove it:")).toBeTruthy();
    await click(button);
    expect(h.calls).toEqual(["check", mode]);
    expect(h.isOpen()).toBe(false);
    expect(h.deleted).toHaveBeenCalledWith(mode);
  });

  it("on the activities page another failure of the check closes the dialog", async () => {
    const first = harness("settings", [broken()]);
    await click("Delete");
    expect(first.isOpen()).toBe(false);
    expect(first.deleted).not.toHaveBeenCalled();
  });

  it("a failed removal keeps the choice open with its buttons enabled", async () => {
    const h = harness("settings", [withEntries(3), broken()]);
    await click("Delete");
    await click("Remove activity & time");
    expect(h.isOpen()).toBe(true);
    expect(screen.getByText(/has 3 time entries\./)).toBeTruthy();
    expect((screen.getByRole("button", { name: "Remove activity only" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it.each([
    [[broken()], ["Delete"], "Could not delete activity. Please try again."],
    [[withEntries(2), broken()], ["Delete", "Remove activity only"], "Could not remove activity. Please try again."],
    [[withEntries(2), broken()], ["Delete", "Remove activity & time"], "Could not delete activity. Please try again."],
  ])("on the tracking page failures stay in the dialog (%#)", async (answers, buttons, message) => {
    const h = harness("tracking", answers as Error[]);
    expect(screen.getByRole("heading", { name: "Delete activity?" })).toBeTruthy();
    for (const b of buttons) await click(b);
    expect(h.isOpen()).toBe(true);
    expect(screen.getByRole("alert").textContent).toBe(message);
    if (buttons.length > 1)
      expect(screen.getByText(/has 2 time entries/).textContent).toBe(
        "Tennis has 2 time entries. Choose how to remove it.",
      );
  });
});
