import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { DEFAULT_GOAL_FORM, type GoalFormState } from "./goalForm";
import { FALLBACK_NOTE, GoalSection } from "./GoalSection";

globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

let latest: GoalFormState;

function Host({ start }: { start: Partial<GoalFormState> }) {
  const [state, setState] = useState<GoalFormState>({ ...DEFAULT_GOAL_FORM, goalEnabled: true, ...start });
  latest = state;
  return <GoalSection state={state} onChange={(next) => setState(next)} errorId="goal-error" />;
}

const click = (element: HTMLElement) => act(() => fireEvent.click(element));
const stepper = (label: string) => within(screen.getByRole("group", { name: label }));

// Rendering Radix dialogs in jsdom is slow on a busy machine.
describe("GoalSection", { timeout: 20_000 }, () => {
  it("keeps the daily steppers within 0 h 0 m and 24 h 0 m", async () => {
    render(<Host start={{ targetMinutes: 1435 }} />);
    const target = stepper("Target Duration");
    await click(target.getByRole("button", { name: "Add 10 minutes" }));
    expect(latest.targetMinutes).toBe(1440);
    await click(target.getByRole("button", { name: "Add 1 hour" }));
    expect(latest.targetMinutes).toBe(1440);
    expect(target.getByText("24h")).toBeTruthy();
    await click(target.getByRole("button", { name: "Subtract 10 hours" }));
    await click(target.getByRole("button", { name: "Subtract 10 hours" }));
    await click(target.getByRole("button", { name: "Subtract 10 hours" }));
    expect(latest.targetMinutes).toBe(0);
    await click(target.getByRole("button", { name: "Subtract 1 minute" }));
    expect(latest.targetMinutes).toBe(0);
  });

  it("builds a weekly schedule by ticking days, with totals in the header and footer", async () => {
    render(<Host start={{}} />);
    fireEvent.change(screen.getByRole("combobox", { name: "Period Strategy" }), { target: { value: "weekly" } });
    expect(latest.customSchedule).toEqual({ type: "weekly", schedule: {} });
    expect(screen.getByText("Total: 0h 0m")).toBeTruthy();
    expect(screen.getByText("Weekly Total").nextSibling!.textContent).toBe("0m");
    await click(screen.getByRole("checkbox", { name: "Wednesday" }));
    await click(stepper("Wednesday").getByRole("button", { name: "Add 10 minutes" }));
    await click(stepper("Wednesday").getByRole("button", { name: "Add 1 hour" }));
    await click(screen.getByRole("checkbox", { name: "Monday" }));
    expect(latest.customSchedule).toEqual({ type: "weekly", schedule: { wednesday: 70, monday: 0 } });
    expect(screen.getByText("Total: 1h 10m")).toBeTruthy();
    expect(screen.getByText("Weekly Total").nextSibling!.textContent).toBe("1h 10m");
    await click(screen.getByRole("checkbox", { name: "Wednesday" }));
    expect(latest.customSchedule).toEqual({ type: "weekly", schedule: { monday: 0 } });
  });

  it("builds a monthly schedule with the short-month note and the last day at the end", async () => {
    render(<Host start={{}} />);
    fireEvent.change(screen.getByRole("combobox", { name: "Period Strategy" }), { target: { value: "monthly" } });
    await click(screen.getByRole("button", { name: "Last day of month" }));
    await click(screen.getByRole("button", { name: "Day 15" }));
    expect(screen.queryByText(FALLBACK_NOTE)).toBeNull();
    await click(screen.getByRole("button", { name: "Day 30" }));
    expect(screen.getByText(FALLBACK_NOTE)).toBeTruthy();
    const labels = [...document.querySelectorAll('[data-slot="duration-stepper"]')].map(
      (g) => document.getElementById(g.getAttribute("aria-labelledby")!)!.textContent,
    );
    expect(labels).toEqual(["Day 15", "Day 30", "Last"]);
    await click(stepper("Last").getByRole("button", { name: "Add 10 minutes" }));
    expect(screen.getByText("Total: 10m")).toBeTruthy();
    expect(latest.customSchedule).toEqual({ type: "monthly", schedule: { last: 10, "15": 0, "30": 0 } });
    fireEvent.change(screen.getByRole("combobox", { name: "Period Strategy" }), { target: { value: "workday" } });
    expect(latest.customSchedule).toBeNull();
  });
});
