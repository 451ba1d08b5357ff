import type { Page } from "playwright-core";

export class ProfilePage {
  constructor(readonly page: Page) {}

  async open() {
    await this.page.goto("/profile");
    await this.page.getByTestId("profile-email").waitFor();
  }

  badge() {
    return this.page.getByTestId("verification-badge");
  }

  async chooseTimezone(search: string, zone: string) {
    await this.page.getByTestId("timezone-button").click();
    await this.page.getByPlaceholder("Search timezone...").fill(search);
    await this.page.locator(`[data-zone="${zone}"]`).click();
  }

  async openSection(testId: "password-section" | "clear-data-section" | "delete-account-section") {
    await this.page.getByTestId(testId).locator("button[aria-expanded]").first().click();
  }

  async changePassword(current: string, next: string) {
    await this.openSection("password-section");
    await this.page.getByLabel("Current Password").fill(current);
    await this.page.getByLabel("New Password", { exact: true }).fill(next);
    await this.page.getByLabel("Confirm New Password").fill(next);
    await this.page.getByRole("button", { name: "Change Password", exact: true }).click();
  }
}
