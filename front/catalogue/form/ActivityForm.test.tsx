import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { Activity, ActivityInput, Area } from "@front/core/api/types";
import { HttpError } from "@front/core/api/errors";
import { connectivityState } from "@front/core/stores/ConnectivityState";
import { TooltipProvider } from "@front/ui/tooltip";
import { ActivityForm } from "./ActivityForm";

const AREAS: Area[] = [
  { id: 1, name: "Work", color: "#3b82f6" },
  { id: 2, name: "Health", color: "#10b981" },
  { id: 3, name: "Family", color: null },
];

let submitted: { input: ActivityInput; id: number | null }[];
let answer: () => Promise<unknown>;
let scrolled: string[];

// jsdom measures nothing; the switches only ask to be told about size changes.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

beforeEach(() => {
  submitted = [];
  answer = async () => ({});
  scrolled = [];
  Element.prototype.scrollIntoView = function (this: Element) {
    scrolled.push(this.getAttribute("data-error-field") ?? this.tagName);
  };
});

afterEach(() => {
  connectivityState.setForcedOffline(false);
});

function Host({ activity, usesAreas = true }: { activity?: Activity; usesAreas?: boolean }) {
  const [open, setOpen] = useState(true);
  return (
    <TooltipProvider>
      <output data-testid="open">{String(open)}</output>
      <ActivityForm
        open={open}
        onOpenChange={setOpen}
        activity={activity}
        activities={[]}
        areas={AREAS}
        usesAreas={usesAreas}
        onSubmit={async (input, id) => {
          submitted.push({ input, id });
          return answer();
        }}
      />
    </TooltipProvider>
  );
}

const button = (name: string | RegExp) => screen.getByRole("button", { name });
const press = async (name: string | RegExp) => {
  await act(async () => {
    fireEvent.click(button(name));
  });
};
const percentages = () =>
  screen.queryAllByRole("textbox", { name: /^Percentage for/ }).map((i) => (i as HTMLInputElement).value);
const typeName = (text: string) =>
  fireEvent.change(screen.getByRole("textbox", { name: "Activity Name" }), { target: { value: text } });

// Rendering Radix dialogs in jsdom is slow on a busy machine.
describe("ActivityForm", { timeout: 20_000 }, () => {
  it("refuses an empty name and scrolls to the error a moment later", async () => {
    render(<Host />);
    expect(screen.getByRole("heading", { name: "Add New Activity" })).toBeTruthy();
    expect(screen.getByText("Create a new activity with area assignments")).toBeTruthy();
    await press("Add Activity");
    expect(screen.getByRole("alert").textContent).toBe("Name is required");
    expect(submitted).toEqual([]);
    expect(scrolled).toEqual([]);
    await waitFor(() => expect(scrolled).toEqual(["name"]), { timeout: 3000 });
  });

  it("shares areas evenly as they are added and re-divides when a share is typed", async () => {
    render(<Host />);
    expect(screen.getByText("No area assignments yet.")).toBeTruthy();
    await press("Add Area");
    expect(percentages()).toEqual(["100"]);
    expect(screen.getByText("1 area assigned")).toBeTruthy();
    await press("Add Area");
    await press("Add Area");
    expect(percentages()).toEqual(["34", "33", "33"]);
    expect((button("Add Area") as HTMLButtonElement).disabled).toBe(true);

    const first = screen.getByRole("textbox", { name: "Percentage for Work" });
    fireEvent.focus(first);
    fireEvent.change(first, { target: { value: "70" } });
    fireEvent.blur(first);
    expect(percentages()).toEqual(["70", "15", "15"]);

    await press("Remove Family");
    expect(percentages()).toEqual(["50", "50"]);
  });

  it("saves the typed form with shares and goal, then closes", async () => {
    render(<Host />);
    typeName("Tennis");
    await press("Add Area");
    await act(async () => {
      fireEvent.click(screen.getByRole("switch", { name: "Time Goal" }));
    });
    await press("Add Activity");
    expect(screen.getByRole("alert").textContent).toBe("Please set a target duration");
    await waitFor(() => expect(scrolled).toEqual(["goal"]), { timeout: 3000 });
    await press("Add 10 minutes");
    expect(screen.queryByRole("alert")).toBeNull();
    await press("Add 1 hour");
    await press("Add Activity");
    expect(submitted).toEqual([
      {
        id: null,
        input: {
          name: "Tennis",
          icon: null,
          icon_color: null,
          parent_id: null,
          trackable: true,
          assignments: [{ area_id: 1, percentage: 100 }],
          goal: { goalType: "minimum", periodType: "daily", targetMinutes: 70 },
        },
      },
    ]);
    expect(screen.getByTestId("open").textContent).toBe("false");
  });

  it("keeps the dialog open with the service's field errors", async () => {
    answer = async () => {
      throw new HttpError("Bad request", 400, {
        name: ["An activity with this name already exists"],
        detail: "Not trackable here",
      });
    };
    const stored: Activity = {
      id: 3,
      name: "Tennis",
      icon: "🎾",
      icon_color: null,
      parent_id: null,
      order: 0,
      trackable: true,
      assignments: [],
      goal: null,
    };
    render(<Host activity={stored} />);
    expect(screen.getByText("Update activity settings")).toBeTruthy();
    await press("Update Activity");
    expect(submitted[0].id).toBe(3);
    expect(screen.getAllByRole("alert").map((a) => a.textContent)).toEqual([
      "An activity with this name already exists",
      "Not trackable here",
    ]);
    expect(screen.getByTestId("open").textContent).toBe("true");
  });

  it("says why a save failed when the service's answer names no field of the form", async () => {
    answer = async () => {
      throw new HttpError("Parent activity not found", 400, { detail: "Parent activity not found" });
    };
    render(<Host />);
    typeName("Tennis");
    await press("Add Activity");
    expect(screen.getByRole("alert").textContent).toBe("Parent activity not found");
    expect(screen.getByTestId("open").textContent).toBe("true");
  });

  it("explains a folder and disables saving offline", async () => {
    connectivityState.setForcedOffline(true);
    render(<Host usesAreas={false} />);
    expect(screen.getByText("Create a new activity to track your time")).toBeTruthy();
    expect(screen.getByText("Can be time-tracked")).toBeTruthy();
    await act(async () => {
      fireEvent.click(screen.getByRole("switch", { name: "Trackable Activity" }));
    });
    expect(screen.getByText("Category or folder (not trackable)")).toBeTruthy();
    expect((button("Add Activity") as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText("Not available offline")).toBeTruthy();
  });
});
