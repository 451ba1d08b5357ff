import type { Locator, Page } from "playwright-core";

/** The history page: its modes, the grouping choice and the list sections. */
export class HistoryPage {
  constructor(readonly page: Page) {}

  async mode(label: "Day" | "Week" | "Month" | "Year") {
    await this.page.getByRole("tablist", { name: "Time period" }).getByRole("tab", { name: label }).click();
  }

  async group(label: string) {
    await this.page.getByTestId("history-grouping").getByRole("button", { name: label, exact: true }).click();
  }

  total(): Locator {
    return this.page.getByTestId("history-total");
  }

  section(testId: string): Locator {
    return this.page.getByTestId(testId);
  }

  async sectionIds(): Promise<string[]> {
    return this.page
      .locator('[data-slot="history-section"]')
      .evaluateAll((els) => els.map((e) => e.getAttribute("data-testid") ?? ""));
  }

  groupRows(scope: Locator = this.page.locator("body")): Locator {
    return scope.locator('[data-slot="history-group"]');
  }
}
