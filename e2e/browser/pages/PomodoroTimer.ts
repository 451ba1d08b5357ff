// The pomodoro overlay, the sidebar button and the settings page, as a user reaches them.
import type { Page } from "playwright-core";

export class PomodoroTimer {
  constructor(readonly page: Page) {}

  get overlay() {
    return this.page.locator("[data-slot=pomodoro-overlay]");
  }

  get time() {
    return this.overlay.locator("[data-slot=pomodoro-time]");
  }

  async openFromSidebar() {
    await this.page.getByRole("button", { name: "Pomodoro", exact: true }).click();
    await this.waitForScreen("ready");
  }

  async start() {
    await this.overlay.getByRole("button", { name: "Start focus session" }).click();
    await this.waitForScreen("timer");
  }

  async waitForScreen(screen: "ready" | "prompt" | "timer", phase?: string, timeout?: number) {
    const selector = `[data-slot=pomodoro-overlay][data-screen=${screen}]${phase ? `[data-phase=${phase}]` : ""}`;
    await this.page.locator(selector).waitFor({ timeout });
  }

  async waitHidden() {
    await this.overlay.waitFor({ state: "detached" });
  }

  async pickInPrompt(name: string) {
    await this.overlay.getByRole("button", { name, exact: false }).first().click();
  }

  async press(
    name: "Pause" | "Resume" | "Skip to next" | "Restart phase" | "Minimize" | "Stop" | "Stop session" | "Cancel",
  ) {
    await this.overlay.getByRole("button", { name, exact: true }).click();
  }

  async rootFlag(): Promise<string | null> {
    return this.page.evaluate(() => document.documentElement.getAttribute("data-pomodoro"));
  }
}

export class PomodoroSettingsPage {
  constructor(readonly page: Page) {}

  field(label: string) {
    return this.page.getByLabel(label, { exact: true });
  }

  /** Types `text` into a number field and leaves it with Tab. */
  async typeAndLeave(label: string, text: string) {
    const field = this.field(label);
    await field.fill(text);
    await field.press("Tab");
  }
}
