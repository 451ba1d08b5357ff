import { describe, expect, it, vi } from "vitest";
import { googleAuthorizationURL, runAppleDesktopFlow, runGoogleDesktopFlow, type ShellCalls } from "./oauthFlows";

// A scripted shell: each command answers from the table, a function answer is called, an Error rejects.
function scriptedShell(answers: Record<string, unknown>) {
  const handlers = new Map<string, (payload: unknown) => void>();
  const calls: Array<[string, Record<string, unknown> | undefined]> = [];
  const unlisten = vi.fn();
  const shell: ShellCalls = {
    invoke: async (command, args) => {
      calls.push([command, args]);
      const answer = answers[command];
      if (answer instanceof Error) throw answer; // the bridge module turns rejections into Errors
      return typeof answer === "function" ? answer(args) : answer;
    },
    listen: async (event, handler) => {
      handlers.set(event, handler);
      return unlisten;
    },
  };
  return { shell, calls, unlisten, emit: (event: string, payload: unknown) => handlers.get(event)?.(payload) };
}

describe("Google authorization request", () => {
  it("carries the parameters in order, form-encoded", () => {
    const url = googleAuthorizationURL(
      "http://127.0.0.1:8000/dev/oauth/google/authorize",
      "id.apps",
      "http://localhost:21849",
    );
    expect(url).toBe(
      "http://127.0.0.1:8000/dev/oauth/google/authorize?client_id=id.apps&redirect_uri=http%3A%2F%2Flocalhost%3A21849" +
        "&response_type=code&scope=openid+email+profile&prompt=select_account&access_type=offline",
    );
  });
});

describe("Google desktop flow", () => {
  const base = { endpoint: "http://127.0.0.1:9/auth", clientId: "cid" };
  vi.spyOn(console, "error").mockImplementation(() => undefined);

  it("hands the callback's code and redirect_uri to the service", async () => {
    const { shell, calls } = scriptedShell({
      start_oauth_server: 21849,
      open_url: null,
      wait_for_oauth_callback: { code: "c/1", redirect_uri: "http://localhost:21849" },
    });
    const login = vi.fn().mockResolvedValue(undefined);
    await expect(runGoogleDesktopFlow({ ...base, shell, login })).resolves.toEqual({ kind: "success" });
    expect(calls.map(([c]) => c)).toEqual(["start_oauth_server", "open_url", "wait_for_oauth_callback"]);
    expect(String(calls[1][1]?.url)).toContain("redirect_uri=http%3A%2F%2Flocalhost%3A21849");
    expect(login).toHaveBeenCalledWith("c/1", "http://localhost:21849");
  });

  it.each([
    ["refusal at Google", { wait_for_oauth_callback: new Error("OAuth error: access_denied") }, { kind: "silent" }],
    [
      "busy port",
      { start_oauth_server: new Error("Failed to bind OAuth server on port 21849: in use") },
      {
        kind: "error",
        message: "Failed to bind OAuth server on port 21849: in use",
      },
    ],
    ["no opener", { open_url: new Error("no opener") }, { kind: "error", message: "no opener" }],
  ])("%s", async (_name, failures, outcome) => {
    const { shell } = scriptedShell({
      start_oauth_server: 21849,
      open_url: null,
      wait_for_oauth_callback: { code: "x", redirect_uri: "http://localhost:21849" },
      ...failures,
    });
    const login = vi.fn();
    expect(await runGoogleDesktopFlow({ ...base, shell, login })).toEqual(outcome);
    expect(login).not.toHaveBeenCalled();
  });
});

describe("Apple desktop flow", () => {
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  const base = { endpoint: "http://127.0.0.1:9/apple", clientId: "svc.id", redirectOrigin: "https://orvella.test" };

  async function run(payload: unknown, answers: Record<string, unknown> = {}) {
    const scripted = scriptedShell({ open_oauth_webview: null, ...answers });
    const login = vi.fn().mockResolvedValue(undefined);
    const outcome = runAppleDesktopFlow({ ...base, shell: scripted.shell, login });
    await new Promise((r) => setTimeout(r, 0));
    scripted.emit("oauth-webview-callback", payload);
    return { outcome: await outcome, login, ...scripted };
  }

  it("opens the sign-in window and signs in with the redirected code", async () => {
    const { outcome, login, calls, unlisten } = await run("https://orvella.test/?code=abc&state=s");
    expect(outcome).toEqual({ kind: "success" });
    expect(calls[0]).toEqual([
      "open_oauth_webview",
      {
        url: "http://127.0.0.1:9/apple?client_id=svc.id&redirect_uri=https%3A%2F%2Forvella.test&response_type=code&response_mode=query",
        redirectPrefix: "https://orvella.test",
        label: "apple-auth",
        title: "Sign in with Apple",
      },
    ]);
    expect(login).toHaveBeenCalledWith("abc", "https://orvella.test", "svc.id");
    expect(unlisten).toHaveBeenCalled();
  });

  it.each([
    ["https://orvella.test/?error=user_cancelled_authorize", { kind: "silent" }],
    ["https://orvella.test/?error=invalid_client", { kind: "error", message: "Apple sign-in error: invalid_client" }],
    ["https://orvella.test/", { kind: "error", message: "No authorization code received from Apple" }],
    ["not a url", { kind: "error", message: "Failed to parse Apple OAuth callback" }],
  ])("callback %j", async (payload, outcome) => {
    const { outcome: got, login } = await run(payload);
    expect(got).toEqual(outcome);
    expect(login).not.toHaveBeenCalled();
  });

  it("stops listening when the window cannot be opened", async () => {
    const { outcome, unlisten } = await run("ignored", { open_oauth_webview: new Error("window exists") });
    expect(outcome).toEqual({ kind: "error", message: "Failed to open Apple auth window: window exists" });
    expect(unlisten).toHaveBeenCalled();
  });
});
