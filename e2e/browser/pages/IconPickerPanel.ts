import type { Locator, Page } from "playwright-core";
import { colorName } from "../../../front/catalogue/colorNames";
import { iconLabel } from "../../../front/catalogue/icons/iconLabels";

/** The icon and emoji picker, as opened from the activity form's icon button. */
export class IconPickerPanel {
  readonly root: Locator;

  constructor(readonly page: Page) {
    this.root = page.locator("[data-slot=icon-picker]");
  }

  /** Opens the picker with the form's icon button. */
  async openFrom(form: Locator) {
    await form.getByRole("button", { name: "Icon", exact: true }).click();
    await this.root.getByRole("heading", { name: "Select Icon or Emoji" }).waitFor();
  }

  /** The icon and emoji cells shown. */
  get cells(): Locator {
    return this.root.locator("[role=option][data-cell]");
  }

  tab(name: "Emojis" | "Icons"): Locator {
    return this.root.getByRole("tab", { name });
  }

  get search(): Locator {
    return this.root.getByRole("searchbox", { name: "Search icons and emojis" });
  }

  async searchFor(text: string) {
    await this.search.fill(text);
  }

  /** An icon's cell, by the icon's stored name ("baseballmd"); cells are named in words. */
  icon(name: string): Locator {
    return this.root.getByRole("option", { name: iconLabel(name), exact: true });
  }

  emoji(text: string): Locator {
    return this.cells.and(this.root.locator(`[data-emoji="${text}"]`)).first();
  }

  /** A colour button, by the palette's hex text; buttons are named by colour names. */
  colour(hex: string): Locator {
    return this.root.getByRole("button", { name: `Select icon color ${colorName(hex)}` });
  }

  get save(): Locator {
    return this.root.getByRole("button", { name: "Save" });
  }
}
