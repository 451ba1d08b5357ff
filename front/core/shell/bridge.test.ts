import { afterEach, describe, expect, it } from "vitest";
import { invoke, ShellCallError, type ShellBridge } from "./bridge";

// The shim's rejection as the shell makes it: an Error with a kind that reads as its message.
function shimFailure(message: string, kind: string): Error {
  const error = Object.assign(new Error(message), { kind });
  error.toString = () => message;
  return error;
}

function withShell(reject: unknown): void {
  const shell: ShellBridge = {
    invoke: () => Promise.reject(reject),
    listen: () => Promise.resolve(() => {}),
    setTheme: () => Promise.resolve(),
    setFullscreen: () => Promise.resolve(),
  };
  window.__ORVELLA__ = shell;
}

afterEach(() => {
  delete window.__ORVELLA__;
});

describe("invoke", () => {
  it.each([
    ["a shim error with a kind", shimFailure("No OAuth server running", "not_running"), "No OAuth server running", "not_running"],
    ["a kind this page does not know", shimFailure("odd", "exploded"), "odd", "failed"],
    ["the bare text of an older shell", "command x not found", "command x not found", "failed"],
    ["a transport failure", new TypeError("Load failed"), "Load failed", "failed"],
  ])("rejects %s as a ShellCallError with message and kind", async (_, rejection, message, kind) => {
    withShell(rejection);
    const error: unknown = await invoke("start_oauth_server").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ShellCallError);
    expect(error).toMatchObject({ message, kind });
  });

  it("rejects outside the shell with the no-shell kind", async () => {
    await expect(invoke("open_url", { url: "https://example.org" })).rejects.toMatchObject({
      kind: "no-shell",
      message: "Not running in the desktop shell: open_url",
    });
  });
});
