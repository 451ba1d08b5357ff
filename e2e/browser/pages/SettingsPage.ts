import type { Page } from "playwright-core";

export class SettingsPage {
  constructor(readonly page: Page) {}

  async openTab(id: string) {
    await this.page.getByTestId(`tab-${id}`).click();
    await this.page.waitForURL(`**/settings/${id}`);
  }

  /** Taps the version number `times` times, `gapMs` apart. */
  async tapVersion(times: number, gapMs = 50) {
    const version = this.page.getByTestId("app-version");
    for (let i = 0; i < times; i++) {
      await version.click();
      if (gapMs) await this.page.waitForTimeout(gapMs);
    }
  }

  async unlockDeveloperMode(code: string) {
    await this.tapVersion(7);
    await this.page.getByTestId("unlock-code-input").fill(code);
    await this.page.getByTestId("unlock-code-input").press("Enter");
  }
}
