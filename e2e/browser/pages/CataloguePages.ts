// The life areas and activities settings pages, and the activity form they open.
import type { Locator, Page } from "playwright-core";
import { colorName } from "../../../front/catalogue/colorNames";
import { iconLabel } from "../../../front/catalogue/icons/iconLabels";

/** Presses on a drag handle, moves past the 8 px start distance, then to `to` in steps, and lets go. */
async function dragHandle(
  page: Page,
  handle: Locator,
  to: (from: { x: number; y: number }) => { x: number; y: number },
) {
  const box = (await handle.boundingBox())!;
  const from = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + 2, from.y + 10, { steps: 4 });
  const target = to(from);
  await page.mouse.move(target.x, target.y, { steps: 12 });
  return {
    drop: async () => {
      await page.mouse.move(target.x, target.y + 1);
      await page.mouse.up();
    },
  };
}

export class AreasSettingsPage {
  constructor(readonly page: Page) {}

  async open() {
    await this.page.goto("/settings/areas");
    await this.page.getByTestId("use-areas-card").waitFor();
  }

  get useAreasSwitch() {
    return this.page.getByTestId("use-areas-switch");
  }

  get addButton() {
    return this.page.getByTestId("add-area");
  }

  /** The cards in the grid, without the raised copy that follows a drag. */
  get list() {
    return this.page.getByRole("list", { name: "Life areas" });
  }

  async names(): Promise<string[]> {
    return this.list.getByTestId("area-name").allTextContents();
  }

  /**
   * One key of a keyboard drag, once the drag has announced `said`. The drag's key sensor starts
   * listening in a timer task it queues at pick-up; a task queued after it has run means it listens.
   */
  async dragKey(key: string, said: string) {
    await this.page.keyboard.press(key);
    await this.page.locator("[data-slot=announcer]", { hasText: said }).waitFor({ state: "attached" });
    await this.page.evaluate(() => new Promise((queued) => setTimeout(queued)));
  }

  card(name: string) {
    return this.list
      .getByTestId("area-card")
      .filter({ has: this.page.getByTestId("area-name").getByText(name, { exact: true }) });
  }

  /** Fills and submits the area dialog; leaves it open when the page refuses the name. */
  async submitArea(name: string, color?: string) {
    const dialog = this.page.getByTestId("area-dialog");
    await dialog.getByLabel("Area Name").fill(name);
    if (color) await dialog.getByRole("button", { name: `Select color ${colorName(color)}` }).click();
    await this.page.getByTestId("area-submit").click();
  }

  async addArea(name: string, color?: string) {
    await this.addButton.click();
    await this.submitArea(name, color);
    await this.page.getByTestId("area-dialog").waitFor({ state: "detached" });
    await this.card(name).waitFor();
  }

  /** Drags the card named `name` by its handle onto the card named `onto`. */
  async dragArea(name: string, onto: string) {
    const target = (await this.card(onto).boundingBox())!;
    const drag = await dragHandle(this.page, this.card(name).getByTestId("area-drag-handle"), () => ({
      x: target.x + target.width / 2,
      y: target.y + target.height / 2,
    }));
    await drag.drop();
  }
}

export class ActivitiesSettingsPage {
  constructor(readonly page: Page) {}

  async open() {
    await this.page.goto("/settings/activities");
    await this.page.getByTestId("add-activity").waitFor();
  }

  get addButton() {
    return this.page.getByTestId("add-activity");
  }

  get form() {
    return this.page.getByTestId("activity-form");
  }

  get tree() {
    return this.page.getByTestId("activity-tree");
  }

  row(name: string) {
    return this.tree
      .getByTestId("activity-row")
      .filter({ has: this.page.getByTestId("activity-name").getByText(name, { exact: true }) });
  }

  /** The shown rows as "name@depth". */
  async rows(): Promise<string[]> {
    return this.tree
      .getByTestId("activity-row")
      .evaluateAll((rows) =>
        rows.map(
          (r) => `${r.querySelector("[data-testid=activity-name]")?.textContent}@${r.getAttribute("data-depth")}`,
        ),
      );
  }

  async rowOption(name: string, option: "Add Child" | "Edit" | "Delete") {
    await this.row(name).getByRole("button", { name: "Activity options" }).click();
    await this.page.getByRole("menuitem", { name: option }).click();
  }

  async fillName(name: string) {
    await this.form.getByLabel("Activity Name").fill(name);
  }

  /** Turns the form's "Trackable Activity" switch. */
  async setTrackable(on: boolean) {
    const toggle = this.form.getByRole("switch", { name: "Trackable Activity" });
    if ((await toggle.getAttribute("aria-checked")) !== String(on)) await toggle.click();
  }

  /** Opens the icon picker from the form and picks a vector icon from a category, in a colour. */
  async pickVectorIcon(category: string, name: string, color: string) {
    await this.form.getByRole("button", { name: "Icon", exact: true }).click();
    await this.page.getByRole("tab", { name: "Icons" }).click();
    await this.page.getByRole("button", { name: category, exact: true }).click();
    await this.page.getByRole("option", { name: iconLabel(name), exact: true }).click();
    await this.page.getByRole("button", { name: `Select icon color ${colorName(color)}` }).click();
    await this.page.getByRole("button", { name: "Save" }).click();
    await this.form.getByLabel("Activity Name").waitFor();
  }

  /** Opens the icon picker and picks the first emoji the search finds. */
  async pickEmoji(search: string, emoji: string) {
    await this.form.getByRole("button", { name: "Icon", exact: true }).click();
    await this.page.getByRole("searchbox", { name: "Search icons and emojis" }).fill(search);
    await this.page.locator(`[data-slot=icon-picker] [role=option][data-emoji="${emoji}"]`).first().click();
    await this.form.getByLabel("Activity Name").waitFor();
  }

  async addAreaShares(count: number) {
    for (let i = 0; i < count; i++) await this.form.getByRole("button", { name: "Add Area" }).click();
  }

  /** Turns the goal on and steps its target up by whole hours. */
  async setGoalHours(hours: number) {
    await this.form.getByRole("switch", { name: "Time Goal" }).click();
    for (let i = 0; i < hours; i++) await this.form.getByRole("button", { name: "Add 1 hour", exact: true }).click();
  }

  async save() {
    await this.form.getByRole("button", { name: /^(Add|Update) Activity$/ }).click();
    await this.form.waitFor({ state: "detached" });
  }

  /** Starts dragging the row's handle by `dx` sideways and over the row `over` (itself by default). */
  async startDrag(name: string, dx: number, over = name) {
    const target = (await this.row(over).boundingBox())!;
    return dragHandle(this.page, this.row(name).getByTestId("activity-drag-handle"), (from) => ({
      x: from.x + dx,
      y: target.y + target.height / 2,
    }));
  }

  get deleteDialog() {
    return this.page.getByTestId("delete-activity-dialog");
  }
}
