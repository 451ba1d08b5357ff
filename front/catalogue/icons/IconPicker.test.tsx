import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { loadGlyphs } from "./glyphLoader";
import { IconPicker } from "./IconPicker";

function setup(props: Partial<Parameters<typeof IconPicker>[0]> = {}) {
  const handlers = { onSelect: vi.fn(), onClose: vi.fn(), onColorChange: vi.fn() };
  render(<IconPicker {...handlers} {...props} />);
  return { user: userEvent.setup(), ...handlers };
}

const tab = (name: string) => screen.getByRole("tab", { name });
const category = (name: string) => screen.getByRole("button", { name, pressed: true });

// Whole-picker flows click through many cells; a busy machine needs more than the default time.
describe("IconPicker", { timeout: 30_000 }, () => {
  // The picker loads its tables and glyphs lazily; warming them keeps each test about the picker.
  beforeAll(async () => {
    await Promise.all([import("./pickerTables"), loadGlyphs()]);
  });

  it("opens on the emoji smileys for an emoji and chooses an emoji at once", async () => {
    const { user, onSelect, onClose } = setup({ value: "🏃" });
    expect(tab("Emojis").getAttribute("aria-selected")).toBe("true");
    expect(await screen.findByRole("listbox", { name: "Smileys" })).toBeTruthy();
    expect(category("Smileys")).toBeTruthy();
    await user.click(screen.getByRole("option", { name: "grinning face" }));
    expect(onSelect).toHaveBeenCalledWith("😀");
    expect(onClose).toHaveBeenCalled();
  });

  it("opens on the icon sports with the current icon marked, and saves a newly marked icon", async () => {
    const { user, onSelect, onColorChange } = setup({ value: "icon:swim", color: "#ef4444" });
    expect(tab("Icons").getAttribute("aria-selected")).toBe("true");
    expect(await screen.findByRole("option", { name: "Swim", selected: true })).toBeTruthy();
    expect(category("Sports")).toBeTruthy();

    await user.click(screen.getByRole("button", { name: "Select icon color Emerald" }));
    expect(onColorChange).toHaveBeenCalledWith("#10b981");
    expect(screen.getAllByRole("button", { name: /^Select icon color/ })).toHaveLength(30);

    await user.click(screen.getByRole("button", { name: "Work" }));
    await user.click(screen.getByRole("option", { name: "Coding" }));
    expect(screen.getByRole("option", { name: "Coding", selected: true })).toBeTruthy();
    expect(onSelect).not.toHaveBeenCalled();
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(onSelect).toHaveBeenCalledWith("icon:coding");
  });

  it("keeps Save disabled until an icon is marked and hides the colour row without a callback", async () => {
    render(<IconPicker onSelect={vi.fn()} onClose={vi.fn()} />);
    await userEvent.setup().click(tab("Icons"));
    expect(await screen.findByText("Select an icon above")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Save" }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByText("Icon Color")).toBeNull();
  });

  it("searches both groups, counts the rest, and says when nothing matches", async () => {
    const { user } = setup();
    const search = screen.getByRole("searchbox", { name: "Search icons and emojis" });
    await screen.findByRole("listbox", { name: "Smileys" });

    await user.type(search, "flag");
    expect(within(screen.getByRole("listbox", { name: "Emojis" })).getAllByRole("option")).toHaveLength(24);
    expect(screen.getByText(/^\+\d+ more emojis$/)).toBeTruthy();
    expect(screen.queryByRole("group", { name: "Categories" })).toBeNull();

    await user.clear(search);
    await user.type(search, "ca");
    expect(within(screen.getByRole("listbox", { name: "Icons" })).getAllByRole("option")).toHaveLength(18);
    expect(screen.getByText(/^\+\d+ more icons$/)).toBeTruthy();

    await user.clear(search);
    await user.type(search, "Qwerty");
    expect(screen.getByText('No results found for "Qwerty"')).toBeTruthy();

    await user.click(screen.getByRole("button", { name: "Clear search" }));
    expect((search as HTMLInputElement).value).toBe("");
    expect(screen.getByRole("listbox", { name: "Smileys" })).toBeTruthy();
  });

  it("resets the category and the search when switching tabs", async () => {
    const { user } = setup();
    await screen.findByRole("listbox", { name: "Smileys" });
    await user.click(screen.getByRole("button", { name: "Food" }));
    await user.type(screen.getByRole("searchbox"), "cat");
    await user.click(tab("Icons"));
    expect((screen.getByRole("searchbox") as HTMLInputElement).value).toBe("");
    expect(category("Sports")).toBeTruthy();
    await user.click(tab("Emojis"));
    expect(category("Smileys")).toBeTruthy();
  });

  it("stays open after an emoji when asked to", async () => {
    const { user, onSelect, onClose } = setup({ stayOpenOnEmoji: true });
    await user.click(await screen.findByRole("option", { name: "grinning face with big eyes" }));
    expect(onSelect).toHaveBeenCalledWith("😃");
    expect(onClose).not.toHaveBeenCalled();
  });

  it("is worked from the keyboard: search first, one stop per group, arrows in the grid", async () => {
    const { user, onSelect } = setup({ value: "icon:swim" });
    await screen.findByRole("option", { name: "Swim", selected: true });
    expect(document.activeElement).toBe(screen.getByRole("searchbox"));
    await user.tab();
    expect(document.activeElement).toBe(tab("Icons"));
    await user.tab();
    expect(document.activeElement).toBe(category("Sports"));
    // The grid's stop is the marked icon; the arrows walk the cells.
    await user.tab();
    expect(document.activeElement).toBe(screen.getByRole("option", { name: "Swim" }));
    await user.keyboard("{ArrowRight}{Enter}");
    expect(screen.getByRole("option", { name: "Walk", selected: true })).toBeTruthy();
    await user.tab();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Select icon color Blue" }));
    await user.keyboard("{ArrowRight}");
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Select icon color Sky blue" }));
    await user.tab();
    await user.keyboard("{Enter}");
    expect(onSelect).toHaveBeenCalledWith("icon:walk");
  });
});
