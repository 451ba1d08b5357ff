import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { HttpError } from "@front/core/api/errors";
import { TimezoneEditor } from "./TimezoneEditor";

// Radix measures its pop-up; jsdom has no layout.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;

describe("TimezoneEditor", () => {
  it("labels a saved zone outside the list and marks no row", async () => {
    const user = userEvent.setup();
    render(<TimezoneEditor value="America/Halifax" onSave={vi.fn()} />);
    expect(screen.getByTestId("timezone-button").textContent).toMatch(/^Halifax \(GMT-[34]\)$/);
    await user.click(screen.getByTestId("timezone-button"));
    expect(screen.getAllByRole("option")).toHaveLength(72);
    expect(screen.queryAllByRole("option", { selected: true })).toHaveLength(0);
  });

  it("finds New York by its city words, and Cancel sends nothing", async () => {
    const user = userEvent.setup();
    const onSave = vi.fn();
    render(<TimezoneEditor value="UTC" onSave={onSave} />);
    await user.click(screen.getByTestId("timezone-button"));
    await user.type(screen.getByPlaceholderText("Search timezone..."), "new york");
    await user.click(screen.getByRole("option"));
    expect(screen.getByTestId("timezone-button").textContent).toContain("New York");
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.getByTestId("timezone-button").textContent).toMatch(/^UTC \(GMT/);
    expect(onSave).not.toHaveBeenCalled();
  });

  it("chooses a zone by keyboard: arrows move through the matches, Enter takes the highlighted one", async () => {
    const user = userEvent.setup();
    render(<TimezoneEditor value="UTC" onSave={vi.fn()} />);
    await user.click(screen.getByTestId("timezone-button"));
    const search = screen.getByRole("combobox", { name: "Search timezone" });
    await user.type(search, "america");
    const matches = screen.getAllByRole("option");
    expect(matches.length).toBeGreaterThan(2);
    await user.keyboard("{ArrowDown}{ArrowDown}{ArrowUp}{ArrowDown}");
    expect(search.getAttribute("aria-activedescendant")).toBe(matches[2].id);
    await user.keyboard("{Enter}");
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(screen.getByRole("button", { name: "Save" })).toBeTruthy();
    expect(screen.getByTestId("timezone-button").textContent).toBe(matches[2].textContent);
  });

  it("shows the service's timezone error under the editor", async () => {
    const user = userEvent.setup();
    const onSave = vi.fn().mockRejectedValue(new HttpError("bad", 400, { timezone: ["Unknown time zone."] }));
    render(<TimezoneEditor value="UTC" onSave={onSave} />);
    await user.click(screen.getByTestId("timezone-button"));
    await user.type(screen.getByPlaceholderText("Search timezone..."), "nowhere");
    expect(screen.getByText("No timezone found.")).toBeTruthy();
    await user.clear(screen.getByPlaceholderText("Search timezone..."));
    await user.type(screen.getByPlaceholderText("Search timezone..."), "tokyo");
    await user.click(screen.getByRole("option"));
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(onSave).toHaveBeenCalledWith("Asia/Tokyo");
    await screen.findByText("Unknown time zone.");
  });
});
