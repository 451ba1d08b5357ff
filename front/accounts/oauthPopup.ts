// Outside the desktop shell the authorization page opens in a new window. Its redirect comes
// back to this origin, where the relay below hands the code to the waiting page and closes it.

const CHANNEL = "orvella-oauth";
const PENDING_KEY = "orvella_oauth_pending";
const POPUP_NAME = "orvella-oauth";

export interface PopupResult {
  code: string;
  redirectUri: string;
}

/** Raised when the user closes the window or refuses; callers stop without a message. */
export class PopupCancelled extends Error {
  constructor(message: string) {
    super(message);
    this.name = "PopupCancelled";
  }
}

interface CallbackMessage {
  state: string;
  code: string | null;
  error: string | null;
}

export function randomState(): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

/**
 * Opens `buildURL(redirectUri, state)` in a new window and resolves with the code of the redirect
 * that carries the same state; the state ties the answer to this attempt.
 */
export function runPopupFlow(
  redirectUri: string,
  buildURL: (redirectUri: string, state: string) => string,
): Promise<PopupResult> {
  const state = randomState();
  try {
    localStorage.setItem(PENDING_KEY, state);
  } catch {
    // Without storage the relay cannot recognise the redirect; the window still opens.
  }
  const popup = window.open(buildURL(redirectUri, state), POPUP_NAME, "popup,width=500,height=700");
  if (!popup) {
    clearPending(state);
    return Promise.reject(new Error("The sign-in window could not be opened"));
  }
  return new Promise<PopupResult>((resolve, reject) => {
    const channel = new BroadcastChannel(CHANNEL);
    const finish = () => {
      clearInterval(closedPoll);
      channel.close();
      clearPending(state);
    };
    channel.onmessage = (event: MessageEvent<CallbackMessage>) => {
      const data = event.data;
      if (!data || data.state !== state) return;
      finish();
      if (data.error) reject(new PopupCancelled(`OAuth error: ${data.error}`));
      else if (data.code) resolve({ code: data.code, redirectUri });
      else reject(new Error("No authorization code received"));
    };
    const closedPoll = setInterval(() => {
      if (popup.closed) {
        // Give a message sent just before closing the chance to arrive.
        setTimeout(() => {
          finish();
          reject(new PopupCancelled("Sign-in window closed"));
        }, 300);
        clearInterval(closedPoll);
      }
    }, 500);
  });
}

function clearPending(state: string) {
  try {
    if (localStorage.getItem(PENDING_KEY) === state) localStorage.removeItem(PENDING_KEY);
  } catch {
    // Nothing to clear.
  }
}

/**
 * Runs on every page load: when this window is the redirect target of a pending attempt, passes
 * the answer on and closes itself. Answers true when it did so.
 */
export function relayPopupCallback(): boolean {
  if (typeof window === "undefined") return false;
  const params = new URLSearchParams(window.location.search);
  const state = params.get("state");
  if (!state) return false;
  let pending: string | null;
  try {
    pending = localStorage.getItem(PENDING_KEY);
  } catch {
    return false;
  }
  if (pending !== state) return false;
  const message: CallbackMessage = { state, code: params.get("code"), error: params.get("error") };
  const channel = new BroadcastChannel(CHANNEL);
  channel.postMessage(message);
  channel.close();
  window.close();
  return true;
}
