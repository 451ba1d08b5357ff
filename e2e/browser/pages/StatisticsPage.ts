// The statistics overview and details pages as a user works them.
import type { Page } from "playwright-core";

export interface OverviewRow {
  name: string;
  minutes: string;
  percentage: string;
}

export class StatisticsPage {
  constructor(readonly page: Page) {}

  async chooseKind(kind: "day" | "week" | "month" | "quarter" | "year" | "custom") {
    await this.page.getByTestId("period-kind").selectOption(kind);
  }

  async previous(times = 1) {
    for (let i = 0; i < times; i++) await this.page.getByTestId("period-previous").click();
  }

  async groupBy(label: "Activity" | "Area") {
    await this.page.getByTestId("group-by").getByRole("button", { name: label }).click();
  }

  async viewMode(label: "Flat" | "Tree") {
    await this.page.getByTestId("view-mode").getByRole("button", { name: label }).click();
  }

  /** Picks a day in the calendar behind the "Start" or "End" button, paging back months as needed. */
  async pickCustomDate(which: "start" | "end", isoDate: string) {
    await this.page.getByTestId(`custom-${which}`).click();
    const day = this.page.locator(`[data-day="${isoDate}"]:not([data-outside]) button`);
    for (let i = 0; i < 3 && (await day.count()) === 0; i++)
      await this.page.getByRole("button", { name: /previous month/i }).click();
    await day.click();
  }

  async waitForReport() {
    await this.page.getByTestId("statistics-list").waitFor();
  }

  total() {
    return this.page.getByTestId("total-tracked").textContent();
  }

  share() {
    return this.page.getByTestId("available-share").textContent();
  }

  async rows(): Promise<OverviewRow[]> {
    const rows = this.page.getByTestId("statistics-row");
    const list: OverviewRow[] = [];
    for (const row of await rows.all()) {
      list.push({
        name: (await row.getAttribute("data-name")) ?? "",
        minutes: (await row.getByTestId("row-minutes").textContent()) ?? "",
        percentage: (await row.getByTestId("row-percentage").textContent()) ?? "",
      });
    }
    return list;
  }

  /** Opens a row's details by click, or from the keyboard with Enter. */
  async openRow(name: string, by: "click" | "keyboard" = "click") {
    const row = this.page.getByTitle(`Open ${name} statistics`);
    if (by === "click") await row.click();
    else {
      await row.focus();
      await this.page.keyboard.press("Enter");
    }
    await this.page.waitForURL("**/statistics/details?**");
    await this.page.getByTestId("history-kind").waitFor();
  }

  // Details page.

  async detailsKind(label: "Days" | "Weeks" | "Months") {
    await this.page.getByTestId("history-kind").getByRole("button", { name: label }).click();
  }

  summary(name: "total" | "average" | "max" | "trend") {
    return this.page.getByTestId(`summary-${name}`).textContent();
  }

  range() {
    return this.page.getByTestId("history-range").textContent();
  }

  async waitForHistoryIdle() {
    await this.page.getByRole("button", { name: "Zoom in", exact: true }).waitFor();
    await this.page.waitForFunction(() => !document.querySelector("section[aria-label='History chart'] [role=status]"));
  }
}
