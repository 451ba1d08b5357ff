// The route table: every route with its session rule. Each screen is the default export of
// app/<route>/page.tsx, loaded as a chunk of its own when first visited so the entry stays small;
// a folder may add a layout.tsx whose default export wraps its pages.
import type { ComponentType, LazyExoticComponent } from "react";
import { createElement, Fragment, lazy, Suspense, useEffect } from "react";
import { Outlet, type RouteObject } from "react-router";
import { PlaceholderPage } from "@front/ui/PlaceholderPage";
import { Spinner } from "@front/ui/Spinner";
import { NotFound } from "./layout/NotFound";
import { RootLayout } from "./layout/RootLayout";
import { PublicOnlyRoute, PublicRoute, RequireSession } from "./layout/RouteGuards";
import { StartPage } from "./layout/StartPage";

type Module = { default: ComponentType };

const pageLoaders = import.meta.glob<Module>("./**/page.tsx");
const layouts = import.meta.glob<Module>("./**/layout.tsx", { eager: true });

// One lazy component per folder, so revisiting a route never reloads or remounts its module.
const lazyPages = new Map<string, LazyExoticComponent<ComponentType>>();
// Screens loaded before they are first drawn: they render at once, without a fallback. A fallback
// shown at start would also hold the screen back: React reveals content that replaces a fallback
// no sooner than 300 ms after the fallback appeared.
const loadedPages = new Map<string, ComponentType>();

/** Loads the screen of a route folder ahead of its first render; a folder without one is fine. */
export async function preloadPage(folder: string): Promise<void> {
  const loader = pageLoaders[`./${folder}/page.tsx`];
  if (loader) loadedPages.set(folder, (await loader()).default);
}

/** The route folder whose screen a path shows, for preloading ("/settings/areas" → "settings/areas"). */
export function pageFolderOf(pathname: string): string {
  return pathname.replace(/^\/+|\/+$/g, "");
}

function PageOf({ folder, lazyPage }: { folder: string; lazyPage: LazyExoticComponent<ComponentType> }) {
  const loaded = loadedPages.get(folder);
  return createElement(loaded ?? lazyPage);
}

function PageLoading() {
  return (
    <div role="status" aria-label="Loading" className="flex min-h-[50vh] items-center justify-center">
      <Spinner className="size-6 text-muted-foreground" />
    </div>
  );
}

/** Names the window and the tab after the page ("Statistics · Orvella"). */
function DocumentTitle({ title }: { title: string }) {
  useEffect(() => {
    document.title = `${title} · Orvella`;
  }, [title]);
  return null;
}

function titled(title: string, element: RouteObject["element"]): RouteObject["element"] {
  return createElement(Fragment, null, createElement(DocumentTitle, { title }), element);
}

/** The screen of a route folder ("settings/areas"), or a titled placeholder when it has none. */
function page(folder: string, title: string): RouteObject["element"] {
  const loader = pageLoaders[`./${folder}/page.tsx`];
  if (!loader) return titled(title, createElement(PlaceholderPage, { title }));
  let component = lazyPages.get(folder);
  if (!component) {
    component = lazy(loader);
    lazyPages.set(folder, component);
  }
  return titled(
    title,
    createElement(
      Suspense,
      { fallback: createElement(PageLoading) },
      createElement(PageOf, { folder, lazyPage: component }),
    ),
  );
}

/** The optional layout of a route folder, else a plain outlet. */
function layout(folder: string): RouteObject["element"] {
  const module = layouts[`./${folder}/layout.tsx`];
  return module ? createElement(module.default) : createElement(Outlet);
}

function info(path: string, title: string): RouteObject {
  return { path, element: titled(title, createElement(PlaceholderPage, { title })) };
}

const SETTINGS_PAGES: [string, string][] = [
  ["activities", "Activities"],
  ["areas", "Areas"],
  ["pomodoro", "Pomodoro"],
  ["general", "General"],
  ["data", "Data"],
  ["notifications", "Notifications"],
  ["help", "Help"],
  ["downloads", "Downloads"],
  ["developer", "Developer"],
];

export const routes: RouteObject[] = [
  {
    element: createElement(RootLayout),
    children: [
      { index: true, element: createElement(StartPage) },
      {
        element: createElement(PublicOnlyRoute),
        children: [
          { path: "signin", element: page("signin", "Sign In") },
          { path: "signup", element: page("signup", "Sign Up") },
          { path: "forgot-password", element: page("forgot-password", "Forgot Password") },
          { path: "reset-password", element: page("reset-password", "Reset Password") },
          { path: "reset-password/:token", element: page("reset-password", "Reset Password") },
        ],
      },
      {
        element: createElement(PublicRoute),
        children: [
          { path: "verify-email", element: page("verify-email", "Verify Email") },
          { path: "verify-email/:token", element: page("verify-email", "Verify Email") },
          info("pomodoro", "Pomodoro Timer"),
          info("online", "Online Time Tracker"),
          info("simple-time-tracking", "Simple Time Tracking"),
          info("for/*", "Orvella"),
          info("vs/*", "Orvella"),
        ],
      },
      {
        element: createElement(RequireSession, { redirectTo: "/signin" }),
        children: [{ path: "track", element: page("track", "Track") }],
      },
      {
        element: createElement(RequireSession, { redirectTo: "/signup" }),
        children: [
          { path: "history", element: page("history", "History") },
          { path: "statistics", element: page("statistics", "Statistics") },
          { path: "statistics/details", element: page("statistics/details", "Statistics Details") },
          { path: "daily", element: page("daily", "Daily") },
          { path: "weekly", element: page("weekly", "Weekly") },
          { path: "monthly", element: page("monthly", "Monthly") },
          { path: "profile", element: page("profile", "Profile") },
          {
            path: "settings",
            element: layout("settings"),
            children: [
              { index: true, element: page("settings", "Settings") },
              ...SETTINGS_PAGES.map(([folder, title]) => ({
                path: folder,
                element: page(`settings/${folder}`, title),
              })),
              { path: "*", element: createElement(NotFound) },
            ],
          },
        ],
      },
      { path: "*", element: titled("Page not found", createElement(NotFound)) },
    ],
  },
];
