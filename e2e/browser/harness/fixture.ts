// One real service, one static server of the UI build and one browser per test file; each test
// gets a fresh context (own storage). Pages load the UI from the static server's origin, as the
// desktop shell's page has an origin of its own, so every call crosses origins; `webHost` pages
// load it from the service itself. While a page routes requests (page.route), Playwright answers
// its preflights itself, so the harness routes nothing.
import { afterAll, afterEach, beforeAll } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { Api } from "./api";
import { launchBrowser, newPage, type PageOptions } from "./browser";
import { startServer, webRoot, type RunningServer } from "./server";
import { startUiServer, type RunningUiServer } from "./uiServer";

export interface Suite {
  readonly server: RunningServer;
  readonly api: Api;
  readonly browser: Browser;
  /** The origin the UI is loaded from unless a page asks for the web host. */
  readonly uiOrigin: string;
  /** A fresh page at the UI's origin (or with `webHost` the service's); closed after the test. */
  page(options?: PageOptions): Promise<Page>;
}

export function useSuite(): Suite {
  let server: RunningServer | undefined;
  let ui: RunningUiServer | undefined;
  let browser: Browser | undefined;
  let api: Api | undefined;
  const contexts: BrowserContext[] = [];

  beforeAll(async () => {
    ui = await startUiServer(webRoot());
    // The UI's origin is allowed besides the shell's, and mailed links lead to it.
    server = await startServer(["--cors-origins", `${ui.origin},orvella://localhost`, "--web-site", ui.origin]);
    api = new Api(server.origin);
    browser = await launchBrowser();
  });

  afterEach(async () => {
    for (const context of contexts.splice(0)) await context.close().catch(() => undefined);
  });

  afterAll(async () => {
    await browser?.close().catch(() => undefined);
    await server?.stop();
    await ui?.stop();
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
    get uiOrigin() {
      return ui!.origin;
    },
    async page(options = {}) {
      const { context, page } = options.webHost
        ? await newPage(browser!, server!.origin, options)
        : await newPage(browser!, ui!.origin, options, `${server!.origin}/api/`);
      contexts.push(context);
      return page;
    },
  };
}
