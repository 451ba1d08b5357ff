// The one module that talks to the desktop shell's bridge object; outside the shell every call
// is a harmless no-op or a rejection, so the same UI runs in an ordinary browser.

export type WindowTheme = "light" | "dark";

/** What went wrong in a shell call, as the shell names it; "no-shell" outside the shell. */
export type ShellErrorKind =
  | "failed"
  | "invalid_args"
  | "unknown_command"
  | "refused"
  | "conflict"
  | "not_running"
  | "system"
  | "denied"
  | "timed_out"
  | "no-shell";

const kinds: readonly string[] = [
  "failed",
  "invalid_args",
  "unknown_command",
  "refused",
  "conflict",
  "not_running",
  "system",
  "denied",
  "timed_out",
  "no-shell",
];

/** A rejected shell call: the shell's error text as the message, and its kind. */
export class ShellCallError extends Error {
  constructor(
    message: string,
    readonly kind: ShellErrorKind,
  ) {
    super(message);
    this.name = "ShellCallError";
  }
}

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

/** Calls a native command; rejects with a `ShellCallError` holding the command's error text. */
export function invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  const shell = bridge();
  if (!shell) return Promise.reject(new ShellCallError(`Not running in the desktop shell: ${command}`, "no-shell"));
  return shell.invoke(command, args).catch((error: unknown) => {
    throw toShellCallError(error);
  }) as Promise<T>;
}

/** The shell's rejection as a `ShellCallError`; an older shell rejects with the bare text. */
export function toShellCallError(error: unknown): ShellCallError {
  if (error instanceof ShellCallError) return error;
  const kind = typeof error === "object" && error !== null ? (error as { kind?: unknown }).kind : undefined;
  return new ShellCallError(
    typeof error === "string" ? error : errorText(error),
    typeof kind === "string" && kinds.includes(kind) ? (kind as ShellErrorKind) : "failed",
  );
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
