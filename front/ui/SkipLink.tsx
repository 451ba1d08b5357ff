// "Skip to content": the first Tab stop of a framed page, hidden until focused, so keyboard users
// need not walk the sidebar's stops on every page.
import type { MouseEvent } from "react";
import { layer } from "./layers";

/** The page's main heading, else its main landmark; made focusable for this one move. */
function contentTarget(): HTMLElement | null {
  return document.querySelector<HTMLElement>("main h1") ?? document.querySelector<HTMLElement>("main");
}

export function SkipLink() {
  const skip = (event: MouseEvent<HTMLAnchorElement>) => {
    const target = contentTarget();
    if (!target) return;
    event.preventDefault();
    if (!target.hasAttribute("tabindex")) target.setAttribute("tabindex", "-1");
    target.focus();
  };
  return (
    <a
      href="#main-content"
      data-slot="skip-link"
      onClick={skip}
      className={`fixed top-2 left-2 ${layer.overlay} -translate-y-24 rounded-md bg-primary px-3 py-2 text-sm font-medium text-primary-foreground shadow-lg focus:translate-y-0 focus:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2`}
    >
      Skip to content
    </a>
  );
}
