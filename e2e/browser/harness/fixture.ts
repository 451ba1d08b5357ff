// One real service and one browser per test file; each test gets a fresh context (own storage).
import { afterAll, afterEach, beforeAll } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { Api } from "./api";
import { launchBrowser, newPage, type PageOptions } from "./browser";
import { startServer, type RunningServer } from "./server";

export interface Suite {
  readonly server: RunningServer;
  readonly api: Api;
  readonly browser: Browser;
  /** A fresh page at the service's origin; closed after the test. */
  page(options?: PageOptions): Promise<Page>;
}

export function useSuite(): Suite {
  let server: RunningServer | undefined;
  let browser: Browser | undefined;
  let api: Api | undefined;
  const contexts: BrowserContext[] = [];

  beforeAll(async () => {
    server = await startServer();
    api = new Api(server.origin);
    browser = await launchBrowser();
  });

  afterEach(async () => {
    for (const context of contexts.splice(0)) await context.close().catch(() => undefined);
  });

  afterAll(async () => {
    await browser?.close().catch(() => undefined);
    await server?.stop();
  });

  return {
    get server() {
      return server!;
    },
    get api() {
      return api!;
    },
    get browser() {
      return browser!;
    },
    async page(options) {
      const { context, page } = await newPage(browser!, server!.origin, options);
      contexts.push(context);
      return page;
    },
  };
}
