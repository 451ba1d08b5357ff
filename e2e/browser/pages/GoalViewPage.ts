// The daily, weekly and monthly goal views.
import type { Page } from "playwright-core";

export class GoalViewPage {
  constructor(readonly page: Page) {}

  async waitForContent(view: "daily" | "weekly" | "monthly") {
    await this.page.getByTestId(`${view}-view-content`).waitFor();
    await this.page.getByTestId("scheduled-time").waitFor();
  }

  figure(name: "scheduled-time" | "free-time" | "total-time") {
    return this.page.getByTestId(name).textContent();
  }

  activity(name: string) {
    return this.page.locator(`[data-testid=goal-activity][data-name="${name}"]`);
  }
}
