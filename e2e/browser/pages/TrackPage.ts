import type { Locator, Page } from "playwright-core";

/** The tracking page as a user sees it: tiles, list rows, choices and fullscreen. */
export class TrackPage {
  constructor(readonly page: Page) {}

  tile(name: string): Locator {
    return this.page.locator(`[data-slot="activity-tile"][title="${name}"]`);
  }

  async waitForBoard() {
    await this.page.locator('[data-slot="tiles-board"] [role="group"]').waitFor();
  }

  async tap(name: string) {
    await this.tile(name).click();
  }

  async waitActive(name: string, active = true) {
    await this.page.waitForFunction(
      ([n, a]) =>
        document.querySelector(`[data-slot="activity-tile"][title="${n}"]`)?.getAttribute("data-active") === a,
      [name, String(active)] as const,
    );
  }

  async trackedSeconds(name: string): Promise<number> {
    return Number(await this.tile(name).getAttribute("data-tracked-seconds"));
  }

  async choosePeriod(label: "Day" | "Week" | "Month" | "Year") {
    await this.page.getByRole("tablist", { name: "Time period" }).getByRole("tab", { name: label }).click();
  }

  async chooseView(label: "Tiles" | "Tree" | "By Area" | "A-Z") {
    await this.page.getByRole("tablist", { name: "View mode" }).getByRole("tab", { name: label }).click();
  }

  /** Centre of a tile or of a visual cell index on the board, in viewport pixels. */
  async tileCentre(name: string): Promise<{ x: number; y: number }> {
    const box = (await this.tile(name).boundingBox())!;
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }

  async dragTile(name: string, to: { x: number; y: number }) {
    const from = await this.tileCentre(name);
    await this.page.mouse.move(from.x, from.y);
    await this.page.mouse.down();
    for (let i = 1; i <= 8; i++) {
      await this.page.mouse.move(from.x + ((to.x - from.x) * i) / 8, from.y + ((to.y - from.y) * i) / 8);
    }
    await this.page.mouse.up();
  }

  emptyCell(index: number): Locator {
    return this.page.locator(`[data-slot="empty-cell"][data-cell-index="${index}"]`);
  }

  /** Presses and holds `locator` until `result` shows, however long the page takes to react. */
  async longPress(locator: Locator, result: Locator) {
    const box = (await locator.boundingBox())!;
    await this.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await this.page.mouse.down();
    await result.waitFor();
    await this.page.mouse.up();
  }

  async enterFullscreen() {
    await this.page.getByRole("button", { name: "Fullscreen", exact: true }).click();
    await this.page.locator('[data-slot="fullscreen-layer"]').waitFor();
  }

  fullscreenLayer(): Locator {
    return this.page.locator('[data-slot="fullscreen-layer"]');
  }

  async rootFullscreen(): Promise<string | null> {
    return this.page.evaluate(() => document.documentElement.getAttribute("data-fullscreen"));
  }
}
