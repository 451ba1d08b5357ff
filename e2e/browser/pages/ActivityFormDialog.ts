import type { Locator, Page } from "playwright-core";

/** The add / edit activity dialog and the activity selector inside it, as a user works them. */
export class ActivityFormDialog {
  constructor(readonly page: Page) {}

  get root(): Locator {
    return this.page.getByTestId("activity-form");
  }

  async waitOpen() {
    await this.root.waitFor();
  }

  async fillName(name: string) {
    await this.root.getByRole("textbox", { name: "Activity Name" }).fill(name);
  }

  /** Opens the parent selector and waits until its list (not the spinner) is shown. */
  async openParentSelector(): Promise<ActivitySelectorPanel> {
    await this.root.getByRole("combobox", { name: "Parent Activity" }).click();
    const panel = new ActivitySelectorPanel(this.page);
    await panel.listbox.waitFor();
    return panel;
  }

  async parentText(): Promise<string> {
    return (await this.root.getByRole("combobox", { name: "Parent Activity" }).textContent()) ?? "";
  }

  async addArea() {
    await this.root.getByRole("button", { name: "Add Area" }).click();
  }

  async shares(): Promise<string[]> {
    return this.root
      .getByRole("textbox", { name: /^Percentage for/ })
      .evaluateAll((inputs) => inputs.map((i) => (i as HTMLInputElement).value));
  }

  async typeShare(areaName: string, percent: number) {
    const field = this.root.getByRole("textbox", { name: `Percentage for ${areaName}` });
    await field.fill(String(percent));
    await field.press("Tab");
  }

  async enableGoal() {
    await this.root.getByRole("switch", { name: "Time Goal" }).click();
  }

  async choosePeriod(label: "Daily" | "Workday (Mon-Fri)" | "Weekend (Sat-Sun)" | "Weekly" | "Monthly") {
    await this.root.getByRole("combobox", { name: "Period Strategy" }).selectOption({ label });
  }

  stepper(label: string): Locator {
    return this.root.getByRole("group", { name: label, exact: true });
  }

  async save() {
    await this.root.getByRole("button", { name: /^(Add|Update) Activity$/ }).click();
  }

  async errors(): Promise<string[]> {
    return this.root.getByRole("alert").allTextContents();
  }
}

export class ActivitySelectorPanel {
  constructor(readonly page: Page) {}

  get root(): Locator {
    return this.page.locator('[data-slot="activity-selector"]');
  }

  get listbox(): Locator {
    return this.root.getByRole("listbox", { name: "Activities" });
  }

  /** The names of the choices in order ("None" included), without icons or tree marks. */
  async optionNames(): Promise<string[]> {
    return this.listbox.getByRole("option").locator('[data-slot="choice-name"]').allTextContents();
  }

  /** The section label drawn above the first likely activity, if any. */
  async likelyLabelVisible(): Promise<boolean> {
    return this.root.getByText("Likely next", { exact: true }).isVisible();
  }

  async search(text: string) {
    await this.root.getByRole("combobox").fill(text);
  }

  async press(key: string) {
    await this.root.getByRole("combobox").press(key);
  }
}
