// Shell calls for the desktop extras (tray, away, commands): a missing or partial bridge only
// means the extra is missing, never an error thrown into the page.
import { invoke, listen } from "@front/core/shell/bridge";

export function shellInvoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  return Promise.resolve().then(() => invoke<T>(command, args));
}

/** Listens until the returned function is called; does nothing where the shell cannot. */
export function shellListen(event: string, handler: (payload: unknown) => void): () => void {
  let off: (() => void) | null = null;
  let live = true;
  Promise.resolve()
    .then(() => listen(event, handler))
    .then((unlisten) => {
      if (live) off = unlisten;
      else unlisten();
    })
    .catch(() => undefined);
  return () => {
    live = false;
    off?.();
  };
}
