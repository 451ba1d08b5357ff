import { createHash } from "node:crypto";
import { describe, expect, it, vi } from "vitest";
import { googleAuthorizationURL, runAppleDesktopFlow, runGoogleDesktopFlow, type ShellCalls } from "./oauthFlows";
import { createPkcePair, pkceChallenge } from "./pkce";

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
    expect(googleAuthorizationURL("http://g.test/auth", "id", "http://localhost:1", "st", "ch")).toBe(
      "http://g.test/auth?client_id=id&redirect_uri=http%3A%2F%2Flocalhost%3A1&response_type=code" +
        "&scope=openid+email+profile&prompt=select_account&access_type=offline" +
        "&state=st&code_challenge=ch&code_challenge_method=S256",
    );
  });
});

describe("PKCE", () => {
  it("derives the S256 challenge of the standard's example and makes fresh 43-character verifiers", async () => {
    expect(await pkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")).toBe(
      "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM",
    );
    const [a, b] = [await createPkcePair(), await createPkcePair()];
    expect(a.verifier).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(a.verifier).not.toBe(b.verifier);
    expect(a.challenge).toBe(createHash("sha256").update(a.verifier).digest("base64url"));
  });
});

describe("Google desktop flow", () => {
  const base = { endpoint: "http://127.0.0.1:9/auth", clientId: "cid" };
  const answers = {
    start_oauth_server: 21849,
    open_url: null,
    wait_for_oauth_callback: { code: "c/1", redirect_uri: "http://localhost:21849" },
  };
  vi.spyOn(console, "error").mockImplementation(() => undefined);

  it("hands the callback's code and redirect_uri to the service", async () => {
    const { shell, calls } = scriptedShell(answers);
    const login = vi.fn().mockResolvedValue(undefined);
    await expect(runGoogleDesktopFlow({ ...base, shell, login })).resolves.toEqual({ kind: "success" });
    expect(calls.map(([c]) => c)).toEqual(["start_oauth_server", "open_url", "wait_for_oauth_callback"]);
    const query = new URL(String(calls[1][1]?.url)).searchParams;
    expect(query.get("redirect_uri")).toBe("http://localhost:21849");
    // The listener waits for the state the request carried; the service gets the verifier.
    expect(query.get("state")).toMatch(/^[0-9a-f]{32}$/);
    expect(calls[2][1]).toEqual({ state: query.get("state") });
    expect(query.get("code_challenge_method")).toBe("S256");
    const verifier = login.mock.calls[0][2];
    expect(query.get("code_challenge")).toBe(createHash("sha256").update(verifier).digest("base64url"));
    expect(login).toHaveBeenCalledWith("c/1", "http://localhost:21849", verifier);
  });

  it("uses a fresh state and verifier for every attempt", async () => {
    const { shell, calls } = scriptedShell(answers);
    const login = vi.fn().mockResolvedValue(undefined);
    await runGoogleDesktopFlow({ ...base, shell, login });
    await runGoogleDesktopFlow({ ...base, shell, login });
    const states = calls.filter(([c]) => c === "wait_for_oauth_callback").map(([, args]) => args?.state);
    expect(states[0]).not.toBe(states[1]);
    expect(login.mock.calls[0][2]).not.toBe(login.mock.calls[1][2]);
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
    const { shell } = scriptedShell({ ...answers, ...failures });
    const login = vi.fn();
    expect(await runGoogleDesktopFlow({ ...base, shell, login })).toEqual(outcome);
    expect(login).not.toHaveBeenCalled();
  });
});

describe("Apple desktop flow", () => {
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  const base = { endpoint: "http://127.0.0.1:9/apple", clientId: "svc.id", redirectOrigin: "https://orvella.test" };

  /** Runs the flow; `payload` is the redirect address, "STATE" standing for the request's state. */
  async function run(payload: string, answers: Record<string, unknown> = {}) {
    const scripted = scriptedShell({ open_oauth_webview: null, ...answers });
    const login = vi.fn().mockResolvedValue(undefined);
    const outcome = runAppleDesktopFlow({ ...base, shell: scripted.shell, login });
    await new Promise((r) => setTimeout(r, 0));
    const opened = scripted.calls[0]?.[1]?.url;
    const state = opened ? (new URL(String(opened)).searchParams.get("state") ?? "") : "";
    scripted.emit("oauth-webview-callback", payload.replace("STATE", state));
    return { outcome: await outcome, login, ...scripted };
  }

  it("opens the sign-in window and signs in with the redirected code", async () => {
    const { outcome, login, calls, unlisten } = await run("https://orvella.test/?code=abc&state=STATE");
    expect(outcome).toEqual({ kind: "success" });
    const state = new URL(String(calls[0][1]?.url)).searchParams.get("state");
    expect(state).toMatch(/^[0-9a-f]{32}$/);
    expect(calls[0]).toEqual([
      "open_oauth_webview",
      {
        url:
          "http://127.0.0.1:9/apple?client_id=svc.id&redirect_uri=https%3A%2F%2Forvella.test&response_type=code" +
          `&response_mode=query&state=${state}`,
        redirectPrefix: "https://orvella.test",
        label: "apple-auth",
        title: "Sign in with Apple",
      },
    ]);
    expect(login).toHaveBeenCalledWith("abc", "https://orvella.test", "svc.id");
    expect(unlisten).toHaveBeenCalled();
  });

  const mismatch = { kind: "error", message: "Apple sign-in answer does not match this attempt" };
  it.each([
    ["https://orvella.test/?error=user_cancelled_authorize", { kind: "silent" }],
    ["https://orvella.test/?error=invalid_client", { kind: "error", message: "Apple sign-in error: invalid_client" }],
    ["https://orvella.test/?state=STATE", { kind: "error", message: "No authorization code received from Apple" }],
    ["not a url", { kind: "error", message: "Failed to parse Apple OAuth callback" }],
    // Somebody else's code, sent to the redirect address from a page the window wandered to.
    ["https://orvella.test/?code=theirs", mismatch],
    ["https://orvella.test/?code=theirs&state=guess", mismatch],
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
