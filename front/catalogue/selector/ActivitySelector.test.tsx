import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Activity } from "@front/core/api/types";
import { ActivitySelector, type ActivitySelectorProps } from "./ActivitySelector";
import { makeActivity } from "@front/core/testing/activityFixture";

function activity(id: number, name: string, extra: Partial<Activity> = {}): Activity {
  return makeActivity(id, { name, order: 0, ...extra });
}

const ACTIVITIES = [
  activity(1, "Work", { trackable: false }),
  activity(2, "Website", { parent_id: 1 }),
  activity(3, "Sleep"),
  activity(4, "Reading"),
  activity(5, "Cooking"),
  activity(6, "Tennis"),
];

// The service's three suggestion lists, answered when the test says so.
let answers: Record<string, () => void>;
let requested: string[];
let lists: Record<string, number[]>;

beforeEach(() => {
  answers = {};
  requested = [];
  lists = { "recent-activities": [4, 6, 3], "around-now": [5], "next-activities": [6] };
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string) => {
      const path = new URL(url, "http://x").pathname + new URL(url, "http://x").search;
      requested.push(path);
      const key = Object.keys(lists).find((k) => path.includes(k))!;
      await new Promise<void>((resolve) => (answers[key] = resolve));
      return new Response(JSON.stringify(lists[key]), { status: 200 });
    }),
  );
});

async function answerAll() {
  await act(async () => {
    for (const answer of Object.values(answers)) answer();
    await new Promise((r) => setTimeout(r, 0));
  });
}

function Harness(props: Partial<ActivitySelectorProps> & { onPicked?: (id: number | null) => void }) {
  const [value, setValue] = useState<number | null>(props.value ?? null);
  const [open, setOpen] = useState(true);
  return (
    <>
      <output data-testid="value">{String(value)}</output>
      <output data-testid="open">{String(open)}</output>
      <ActivitySelector
        activities={ACTIVITIES}
        anchor="center"
        open={open}
        onOpenChange={setOpen}
        {...props}
        value={value}
        onChange={(id) => {
          setValue(id);
          props.onPicked?.(id);
        }}
      />
    </>
  );
}

const optionNames = () =>
  within(screen.getByRole("listbox"))
    .getAllByRole("option")
    .map((o) => o.textContent);
const search = () => screen.getByRole("combobox", { name: "Search activities..." });
const highlighted = () => {
  const id = search().getAttribute("aria-activedescendant");
  return id ? document.getElementById(id)!.textContent : null;
};

// Rendering Radix dialogs in jsdom is slow on a busy machine.
describe("ActivitySelector", { timeout: 20_000 }, () => {
  it("shows a spinner until the three lists answer, then likely, recent and the rest", async () => {
    render(<Harness contextActivityId={3} />);
    expect(screen.getByRole("status", { name: "Loading activities" })).toBeTruthy();
    expect(requested.sort()).toEqual([
      "/api/time-tracking/around-now/",
      "/api/time-tracking/next-activities/?after=3",
      "/api/time-tracking/recent-activities/",
    ]);
    await answerAll();
    expect(screen.queryByRole("status", { name: "Loading activities" })).toBeNull();
    // Likely: next (6) then around-now (5); recent: 4 (3 is the context, still recent); rest by name.
    expect(optionNames()).toEqual(["None", "Tennis", "Cooking", "Reading", "Sleep", "Website", "Work"]);
    expect(screen.getByText("Likely next")).toBeTruthy();
    expect(highlighted()).toBe("None");
  });

  it("asks no next list without a context activity", async () => {
    render(<Harness />);
    await answerAll();
    expect(requested.some((p) => p.includes("next-activities"))).toBe(false);
    expect(optionNames().slice(0, 3)).toEqual(["None", "Cooking", "Reading"]);
  });

  it("leaves a failed list empty and still stops spinning", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string) =>
        url.includes("recent")
          ? new Response("oops", { status: 500 })
          : new Response(JSON.stringify([6]), { status: 200 }),
      ),
    );
    render(<Harness />);
    await answerAll();
    expect(optionNames().slice(0, 2)).toEqual(["None", "Tennis"]);
  });

  it("moves over selectable rows only, picks with Enter and closes", async () => {
    const picked = vi.fn();
    render(<Harness trackableOnly defaultTab="tree" onPicked={picked} />);
    await answerAll();
    expect(optionNames()).toEqual(["None", "Cooking", "Reading", "Sleep", "Tennis", "Work", "└Website"]);
    expect(screen.getByRole("option", { name: "Work" }).getAttribute("aria-disabled")).toBe("true");

    fireEvent.change(search(), { target: { value: " W" } });
    expect(optionNames()).toEqual(["None", "Work", "└Website"]);
    expect(highlighted()).toBe("None");
    const key = (k: string) => fireEvent.keyDown(search(), { key: k });
    key("ArrowDown");
    expect(highlighted()).toBe("└Website");
    key("ArrowDown");
    expect(highlighted()).toBe("└Website");
    key("ArrowUp");
    expect(highlighted()).toBe("None");
    key("ArrowDown");
    key("Enter");
    expect(picked).toHaveBeenCalledWith(2);
    expect(screen.getByTestId("open").textContent).toBe("false");
  });

  it("a click on a greyed row picks nothing; Escape closes without changing the value", async () => {
    render(<Harness value={3} defaultTab="tree" trackableOnly />);
    await answerAll();
    fireEvent.click(screen.getByRole("option", { name: "Work" }));
    expect(screen.getByTestId("open").textContent).toBe("true");
    fireEvent.keyDown(search(), { key: "ArrowDown" });
    fireEvent.keyDown(search(), { key: "Escape" });
    expect(screen.getByTestId("open").textContent).toBe("false");
    expect(screen.getByTestId("value").textContent).toBe("3");
  });

  it("highlight returns to the first choice when the tab changes; the empty text shows", async () => {
    render(<Harness showNone={false} />);
    await answerAll();
    fireEvent.keyDown(search(), { key: "ArrowDown" });
    expect(highlighted()).toBe("Reading");
    fireEvent.click(screen.getByRole("tab", { name: "A-Z" }));
    expect(highlighted()).toBe("Cooking");
    fireEvent.change(search(), { target: { value: "zzz" } });
    expect(screen.getByText("No activities found.")).toBeTruthy();
  });

  it.each([
    [3, "Sleep"],
    [99, "None"],
    [null, "Pick one"],
  ])("the trigger for value %s reads %s", (value, text) => {
    render(<ActivitySelector activities={ACTIVITIES} value={value} onChange={() => {}} placeholder="Pick one" />);
    expect(screen.getByRole("combobox").textContent).toBe(text);
  });
});
