import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { Activity } from "@front/core/api/types";
import { ActivityOptionsMenu } from "./ActivityOptionsMenu";
import { ActivityTreeEditor } from "./ActivityTreeEditor";
import { makeActivity } from "@front/core/testing/activityFixture";

globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;

function activity(id: number, name: string, parent_id: number | null, order: number): Activity {
  return makeActivity(id, { name, parent_id, order });
}

const CATALOGUE = [
  activity(1, "Work", null, 0),
  activity(2, "Projects", 1, 0),
  activity(3, "Website", 2, 0),
  activity(4, "Sleep", null, 1),
];

const shownRows = () =>
  screen
    .getAllByTestId("activity-row")
    .map((row) => `${within(row).getByTestId("activity-name").textContent}@${row.dataset.depth}`);

function renderTree(online: boolean, list = CATALOGUE) {
  const onReorder = vi.fn(async () => undefined);
  const view = render(
    <ActivityTreeEditor
      activities={list}
      online={online}
      onReorder={onReorder}
      renderOptions={() => (
        <ActivityOptionsMenu online={online} onAddChild={vi.fn()} onEdit={vi.fn()} onDelete={vi.fn()} />
      )}
    />,
  );
  return { onReorder, view };
}

describe("ActivityTreeEditor", { timeout: 20_000 }, () => {
  it("indents rows by depth and collapses a branch in this editor only", async () => {
    const user = userEvent.setup();
    renderTree(true);
    expect(shownRows()).toEqual(["Work@0", "Projects@1", "Website@2", "Sleep@0"]);
    expect(screen.getAllByTestId("activity-row")[2].style.paddingLeft).toBe("80px");
    await user.click(screen.getByRole("button", { name: "Collapse Work" }));
    expect(shownRows()).toEqual(["Work@0", "Sleep@0"]);
    await user.click(screen.getByRole("button", { name: "Expand Work" }));
    expect(shownRows()).toEqual(["Work@0", "Projects@1", "Website@2", "Sleep@0"]);
    expect(screen.queryByRole("button", { name: "Collapse Sleep" })).toBeNull();
  });

  it("offline hides the handles and disables every option under the hint", async () => {
    const user = userEvent.setup();
    renderTree(false);
    expect(screen.queryAllByTestId("activity-drag-handle")).toHaveLength(0);
    await user.click(screen.getAllByRole("button", { name: "Activity options" })[0]);
    const menu = await screen.findByRole("menu");
    expect(menu.textContent).toMatch(/^Not available offline/);
    const items = within(menu).getAllByRole("menuitem");
    expect(items.map((i) => i.textContent)).toEqual(["Add Child", "Edit", "Delete"]);
    expect(items.every((i) => i.getAttribute("aria-disabled") === "true")).toBe(true);
  });

  it("follows a changed list when no drop is being held", () => {
    const { view } = renderTree(true);
    view.rerender(
      <ActivityTreeEditor
        activities={[...CATALOGUE, activity(5, "Sport", null, 2)]}
        online
        onReorder={vi.fn()}
        renderOptions={() => null}
      />,
    );
    expect(shownRows()).toEqual(["Work@0", "Projects@1", "Website@2", "Sleep@0", "Sport@0"]);
  });
});
