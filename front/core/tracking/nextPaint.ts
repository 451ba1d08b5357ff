// Waits for the frame that shows a change to be painted, so work the user does not see at once
// (a request, a journal write) does not hold that frame back.

/** How long a visible page may go without a frame before the wait gives up on one. */
export const PAINT_WAIT_MS = 100;

export function afterNextPaint(): Promise<void> {
  return new Promise((resolve) => {
    // A hidden page draws no frames, and a visible one can stall: never wait on a frame alone.
    const visible = typeof document !== "undefined" && document.visibilityState === "visible";
    if (!visible || typeof requestAnimationFrame !== "function") {
      setTimeout(resolve, 0);
      return;
    }
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      clearTimeout(fallback);
      resolve();
    };
    const fallback = setTimeout(finish, PAINT_WAIT_MS);
    // A frame's callbacks run before it is painted; a task queued from one runs after the paint.
    requestAnimationFrame(() => setTimeout(finish, 0));
  });
}
