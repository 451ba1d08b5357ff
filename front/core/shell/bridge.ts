// The one module that talks to the desktop shell's bridge object; outside the shell every call
// is a harmless no-op or a rejection, so the same UI runs in an ordinary browser.

export type WindowTheme = "light" | "dark";

export interface ShellBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  setTheme(theme: WindowTheme): Promise<void>;
  setFullscreen(on: boolean): Promise<void>;
}

declare global {
  interface Window {
    __ORVELLA__?: ShellBridge;
  }
}

function bridge(): ShellBridge | undefined {
  return typeof window !== "undefined" ? window.__ORVELLA__ : undefined;
}

/** True when the page runs inside the desktop shell. */
export function isDesktopShell(): boolean {
  return bridge() !== undefined;
}

/** Calls a native command; rejects with the command's error text. */
export function invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  const shell = bridge();
  if (!shell) return Promise.reject(new Error(`Not running in the desktop shell: ${command}`));
  return shell.invoke(command, args).catch((error: unknown) => {
    throw new Error(typeof error === "string" ? error : errorText(error));
  }) as Promise<T>;
}

/** Listens to a shell event; outside the shell the returned unlisten does nothing. */
export async function listen(
  event: string,
  handler: (payload: unknown) => void,
): Promise<() => void> {
  const shell = bridge();
  if (!shell) return () => {};
  return shell.listen(event, handler);
}

/** Asks the native window to follow the colour theme; ignored outside the shell. */
export async function setWindowTheme(theme: WindowTheme): Promise<void> {
  await bridge()?.setTheme(theme);
}

/** Asks the native window to enter or leave full screen; ignored outside the shell. */
export async function setFullscreen(on: boolean): Promise<void> {
  await bridge()?.setFullscreen(on);
}

function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}
