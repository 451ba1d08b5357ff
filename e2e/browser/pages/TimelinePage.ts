import type { Locator, Page } from "playwright-core";

/** The day timeline as a user works it: blocks, handles, the entry menu and the dialogs. */
export class TimelinePage {
  constructor(readonly page: Page) {}

  get strip(): Locator {
    return this.page.locator('[data-slot="day-timeline"]');
  }

  entry(name: string): Locator {
    return this.page.locator(`[data-slot="timeline-entry"][data-activity-name="${name}"]`);
  }

  async names(): Promise<string[]> {
    return this.page
      .locator('[data-slot="timeline-entry"]')
      .evaluateAll((els) => els.map((e) => e.getAttribute("data-activity-name") ?? ""));
  }

  /** Presses the handle with the mouse, moves it by `dy` pixels in small steps and lets go. */
  async drag(handleLabel: string, dy: number) {
    const box = (await this.page.getByRole("slider", { name: handleLabel }).boundingBox())!;
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    await this.page.mouse.move(x, y);
    await this.page.mouse.down();
    const steps = 10;
    for (let i = 1; i <= steps; i++) {
      await this.page.mouse.move(x, y + (dy * i) / steps);
      // Each step is drawn before the next, however busy the machine.
      await this.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(undefined))));
    }
    await this.page.mouse.up();
  }

  async menu(name: string, action: "Replace Activity" | "Split Entry" | "Delete Entry") {
    await this.page
      .getByRole("button", { name: `Actions for ${name}` })
      .first()
      .click();
    await this.page.getByRole("menuitem", { name: action }).click();
  }

  async pick(activity: string) {
    await this.page.getByRole("option", { name: activity }).click();
  }

  async split(name: string, into: string) {
    await this.menu(name, "Split Entry");
    const dialog = this.page.getByTestId("split-entry-dialog");
    await dialog.getByRole("combobox").click();
    await this.pick(into);
    await dialog.getByRole("button", { name: "Split Entry" }).click();
    await dialog.waitFor({ state: "detached" });
  }

  async openAdd() {
    await this.page.getByRole("button", { name: "Add Entry" }).first().click();
    return this.page.getByTestId("add-entry-dialog");
  }

  async fillAdd(activity: string, start: string, end: string) {
    const dialog = await this.openAdd();
    await dialog.getByRole("combobox").click();
    await this.pick(activity);
    await dialog.getByLabel("Start Time").fill(start);
    await dialog.getByLabel("End Time").fill(end);
    return dialog;
  }
}
