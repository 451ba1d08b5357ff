// Moves focus to where the user's attention goes after an action that removes the focused control
// (signing in, stopping the pomodoro), so that it does not fall back to the page's body.

/** Focuses `element`, letting it take focus for this one move when it is not a control. */
export function focusElement(element: HTMLElement): void {
  if (!element.matches("a[href], button, input, select, textarea, [tabindex]")) element.setAttribute("tabindex", "-1");
  element.focus();
}

/**
 * Focuses the first element that `find` returns once it returns one, within `limitMs`; gives up
 * when the user has put focus on something else in the meantime.
 */
export function focusWhenShown(find: () => HTMLElement | null, limitMs = 10_000): void {
  const started = document.activeElement;
  const tryNow = () => {
    const moved = document.activeElement !== started && document.activeElement !== document.body;
    if (moved && document.activeElement?.isConnected) return true;
    const element = find();
    if (!element) return false;
    focusElement(element);
    return true;
  };
  if (tryNow()) return;
  const observer = new MutationObserver(() => {
    if (tryNow()) stop();
  });
  const timer = setTimeout(() => stop(), limitMs);
  const stop = () => {
    observer.disconnect();
    clearTimeout(timer);
  };
  observer.observe(document.body, { childList: true, subtree: true });
}

/** After a navigation: focuses the next page's main heading once it has replaced the current one. */
export function focusNextPageHeading(): void {
  const current = document.querySelector("main h1");
  focusWhenShown(() => {
    const heading = document.querySelector<HTMLElement>("main h1");
    return heading && heading !== current ? heading : null;
  });
}
