// The desktop sign-in flows of Google (system browser + loopback listener) and Apple (the
// shell's sign-in window), written over injected bridge calls so they run without a shell in tests.
import { randomState } from "./oauthPopup";
import { createPkcePair } from "./pkce";

export interface ShellCalls {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
}

/** How a flow ended: signed in, stopped without a word, or failed with a message for `onError`. */
export type FlowOutcome = { kind: "success" } | { kind: "silent" } | { kind: "error"; message: string };

export function googleAuthorizationURL(
  endpoint: string,
  clientId: string,
  redirectUri: string,
  state?: string,
  codeChallenge?: string,
): string {
  const url = new URL(endpoint);
  const query = new URLSearchParams({
    client_id: clientId,
    redirect_uri: redirectUri,
    response_type: "code",
    scope: "openid email profile",
    prompt: "select_account",
    access_type: "offline",
  });
  if (state) query.set("state", state);
  if (codeChallenge) {
    query.set("code_challenge", codeChallenge);
    query.set("code_challenge_method", "S256");
  }
  url.search = query.toString();
  return url.toString();
}

export function appleAuthorizationURL(endpoint: string, clientId: string, redirectUri: string, state?: string): string {
  const url = new URL(endpoint);
  const query = new URLSearchParams({
    client_id: clientId,
    redirect_uri: redirectUri,
    response_type: "code",
    response_mode: "query",
  });
  if (state) query.set("state", state);
  url.search = query.toString();
  return url.toString();
}

function portOf(answer: unknown): number {
  const port = typeof answer === "object" && answer !== null ? (answer as { port?: unknown }).port : answer;
  const n = Number(port);
  if (!Number.isInteger(n) || n <= 0 || n > 65535) throw new Error(`Invalid loopback port: ${String(port)}`);
  return n;
}

function textOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

export interface GoogleDesktopOptions {
  shell: ShellCalls;
  endpoint: string;
  clientId: string;
  login(code: string, redirectUri: string, codeVerifier: string): Promise<unknown>;
}

export async function runGoogleDesktopFlow(options: GoogleDesktopOptions): Promise<FlowOutcome> {
  const { shell, endpoint, clientId, login } = options;
  try {
    // Any page or program on this machine can call the loopback port: the listener accepts only
    // the redirect that carries this state, and the code it yields is worthless without the
    // verifier, which never leaves this page except to the service.
    const state = randomState();
    const pkce = await createPkcePair();
    const port = portOf(await shell.invoke("start_oauth_server"));
    await shell.invoke("open_url", {
      url: googleAuthorizationURL(endpoint, clientId, `http://localhost:${port}`, state, pkce.challenge),
    });
    const callback = (await shell.invoke("wait_for_oauth_callback", { state })) as {
      code?: unknown;
      redirect_uri?: unknown;
    };
    const code = typeof callback?.code === "string" ? callback.code : "";
    const redirectUri = typeof callback?.redirect_uri === "string" ? callback.redirect_uri : "";
    if (!code) throw new Error("No authorization code received from Google");
    await login(code, redirectUri, pkce.verifier);
    return { kind: "success" };
  } catch (error) {
    console.error("Desktop Google Sign-In Error:", error);
    if (textOf(error).includes("OAuth error")) return { kind: "silent" };
    return { kind: "error", message: error instanceof Error ? error.message : "Google sign-in failed" };
  }
}

export interface AppleDesktopOptions {
  shell: ShellCalls;
  endpoint: string;
  clientId: string;
  redirectOrigin: string;
  login(code: string, redirectUri: string, clientId: string): Promise<unknown>;
}

/**
 * Waits for the sign-in window's redirect and reads the code or the error out of it. A code
 * counts only with this attempt's state: the window may have wandered to a page that sends it
 * to the redirect address with somebody else's code.
 */
function awaitAppleCallback(shell: ShellCalls, state: string): { code: Promise<string>; stop: () => void } {
  let unlisten: (() => void) | undefined;
  let stopped = false;
  const stop = () => {
    stopped = true;
    unlisten?.();
    unlisten = undefined;
  };
  const code = new Promise<string>((resolve, reject) => {
    shell
      .listen("oauth-webview-callback", (payload) => {
        stop();
        let url: URL;
        try {
          url = new URL(String(payload));
        } catch {
          reject(new Error("Failed to parse Apple OAuth callback"));
          return;
        }
        const error = url.searchParams.get("error");
        const value = url.searchParams.get("code");
        if (error) reject(new Error(`Apple sign-in error: ${error}`));
        else if (!value) reject(new Error("No authorization code received from Apple"));
        else if (url.searchParams.get("state") !== state)
          reject(new Error("Apple sign-in answer does not match this attempt"));
        else resolve(value);
      })
      .then((off) => {
        if (stopped) off();
        else unlisten = off;
      }, reject);
  });
  return { code, stop };
}

export async function runAppleDesktopFlow(options: AppleDesktopOptions): Promise<FlowOutcome> {
  const { shell, endpoint, clientId, redirectOrigin, login } = options;
  try {
    const state = randomState();
    const url = appleAuthorizationURL(endpoint, clientId, redirectOrigin, state);
    const callback = awaitAppleCallback(shell, state);
    try {
      await shell.invoke("open_oauth_webview", {
        url,
        redirectPrefix: redirectOrigin,
        label: "apple-auth",
        title: "Sign in with Apple",
      });
    } catch (error) {
      callback.stop();
      callback.code.catch(() => undefined);
      throw new Error(`Failed to open Apple auth window: ${textOf(error)}`, { cause: error });
    }
    const code = await callback.code;
    await login(code, redirectOrigin, clientId);
    return { kind: "success" };
  } catch (error) {
    console.error("Desktop Apple Sign-In Error:", error);
    const message = textOf(error);
    if (message.includes("cancelled") || message.includes("OAuth error")) return { kind: "silent" };
    return { kind: "error", message: message || "Apple sign-in failed" };
  }
}
