import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { HttpError } from "@front/core/api/errors";
import type { Area } from "@front/core/api/types";
import { AreaManager, type AreaManagerProps } from "./AreaManager";

const AREAS: Area[] = [
  { id: 1, name: "Sleep", color: "#6366f1" },
  { id: 2, name: "Work", color: null },
];

function setup(overrides: Partial<AreaManagerProps["accessor"]> = {}, online = true, areas = AREAS) {
  const accessor = {
    areas,
    addArea: vi.fn(async (input) => ({ id: 9, name: input.name ?? "", color: input.color ?? null })),
    updateArea: vi.fn(async (id, input) => ({ id, name: input.name ?? "", color: input.color ?? null })),
    deleteArea: vi.fn(async () => undefined),
    reorderArea: vi.fn(async () => ({ areas, rebalanced: false })),
    ...overrides,
  };
  render(<AreaManager accessor={accessor} online={online} />);
  return { accessor, user: userEvent.setup() };
}

// Typing through user-event is slow on a busy machine.
describe("AreaManager", { timeout: 20_000 }, () => {
  it("refuses a blank name and sends the name as typed with the chosen colour", async () => {
    const { accessor, user } = setup();
    await user.click(screen.getByRole("button", { name: "Add New Area" }));
    const dialog = screen.getByTestId("area-dialog");
    await user.type(within(dialog).getByLabelText("Area Name"), "   ");
    await user.click(within(dialog).getByRole("button", { name: "Add Area" }));
    expect(within(dialog).getByRole("alert").textContent).toBe("Name is required");
    expect(accessor.addArea).not.toHaveBeenCalled();

    await user.type(within(dialog).getByLabelText("Area Name"), "Family ");
    await user.click(within(dialog).getByRole("button", { name: "Select color Pink" }));
    await user.click(within(dialog).getByRole("button", { name: "Add Area" }));
    expect(accessor.addArea).toHaveBeenCalledWith({ name: "   Family ", color: "#ec4899" });
    expect(screen.queryByTestId("area-dialog")).toBeNull();
  });

  it("edits from the area's values, the first palette colour standing in for none", async () => {
    const { accessor, user } = setup();
    await user.click(screen.getByRole("button", { name: "Edit Work" }));
    const dialog = screen.getByTestId("area-dialog");
    expect(within(dialog).getByRole("heading").textContent).toBe("Edit Area");
    expect((within(dialog).getByLabelText("Area Name") as HTMLInputElement).value).toBe("Work");
    expect(within(dialog).getByRole("button", { name: "Select color Blue" }).getAttribute("aria-pressed")).toBe("true");
    await user.click(within(dialog).getByRole("button", { name: "Update Area" }));
    expect(accessor.updateArea).toHaveBeenCalledWith(2, { name: "Work", color: "#3b82f6" });
  });

  it("keeps the dialog open with the service's name error", async () => {
    const refusal = new HttpError("Bad request", 400, { name: ["An area with this name already exists."] });
    const { user } = setup({ addArea: vi.fn().mockRejectedValue(refusal) });
    await user.click(screen.getByRole("button", { name: "Add New Area" }));
    await user.type(screen.getByLabelText("Area Name"), "Sleep");
    await user.click(screen.getByRole("button", { name: "Add Area" }));
    expect((await screen.findByRole("alert")).textContent).toBe("An area with this name already exists.");
    expect(screen.getByTestId("area-dialog")).toBeTruthy();
  });

  it("turns a refused delete into the Cannot Delete Area panel", async () => {
    const refusal = new HttpError("This area is in use by 2 activities.", 400, {
      detail: "This area is in use by 2 activities.",
    });
    const { accessor, user } = setup({ deleteArea: vi.fn().mockRejectedValue(refusal) });
    await user.click(screen.getByRole("button", { name: "Delete Sleep" }));
    const dialog = screen.getByTestId("delete-area-dialog");
    expect(dialog.textContent).toContain(
      'Are you sure you want to delete "Sleep"? All associated data will be permanently removed.',
    );
    await user.click(within(dialog).getByRole("button", { name: "Delete Area" }));
    await within(dialog).findByText("Cannot Delete Area");
    expect(within(dialog).getByText("This area is in use")).toBeTruthy();
    expect(within(dialog).getByTestId("delete-area-message").textContent).toBe("This area is in use by 2 activities.");
    expect(
      within(dialog)
        .getAllByRole("button")
        .map((b) => b.textContent),
    ).toEqual(["Close"]);
    expect(accessor.deleteArea).toHaveBeenCalledWith(1);
    await user.click(within(dialog).getByRole("button", { name: "Close" }));
    expect(screen.queryByTestId("delete-area-dialog")).toBeNull();
  });

  it.each([
    { areas: AREAS, label: "Add New Area" },
    { areas: [], label: "Add Your First Area" },
  ])("disables every change offline ($label)", ({ areas, label }) => {
    setup({}, false, areas);
    expect((screen.getByRole("button", { name: label }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText("Not available offline")).toBeTruthy();
    for (const area of areas) {
      expect((screen.getByRole("button", { name: `Edit ${area.name}` }) as HTMLButtonElement).disabled).toBe(true);
      expect((screen.getByRole("button", { name: `Delete ${area.name}` }) as HTMLButtonElement).disabled).toBe(true);
    }
    expect(screen.queryAllByTestId("area-drag-handle")).toHaveLength(0);
  });
});
