// The Google and Apple buttons above the e-mail forms.
import { useRef, useState } from "react";
import { useNavigate } from "react-router";
import { apiClient } from "@front/core/api/ApiClient";
import { config, webSiteURL } from "@front/core/config";
import { useAuth } from "@front/core/session/useAuth";
import { invoke, isDesktopShell, listen } from "@front/core/shell/bridge";
import { cn } from "@front/ui/cn";
import { focusNextPageHeading } from "@front/ui/focus";
import {
  appleAuthorizationURL,
  googleAuthorizationURL,
  runAppleDesktopFlow,
  runGoogleDesktopFlow,
  type FlowOutcome,
} from "./oauthFlows";
import { PopupCancelled, runPopupFlow } from "./oauthPopup";
import { Spinner } from "./ui/Spinner";

const shell = { invoke, listen };

/**
 * The provider's authorization page: the configured one, else the development stand-in of the
 * service this device talks to (which follows the developer endpoint override).
 */
function authorizeEndpoint(provider: "google" | "apple"): string {
  const configured = provider === "google" ? config.googleAuthorizeURL : config.appleAuthorizeURL;
  if (configured) return configured;
  return `${apiClient.getBaseURL().replace(/\/api\/?$/, "")}/dev/oauth/${provider}/authorize`;
}

interface SocialButtonProps {
  onSuccess?: () => void;
  onError?: (message: string) => void;
}

export function googleButtonLabel(text: string | undefined): string {
  switch (text) {
    case "signup_with":
      return "Sign up with Google";
    case "continue_with":
      return "Continue with Google";
    case "signin":
      return "Sign in";
    default:
      return "Sign in with Google";
  }
}

export function appleButtonLabel(text: string | undefined): string {
  return text === "signup" ? "Sign up with Apple" : "Sign in with Apple";
}

/** On the web the same code flow runs in a new window whose redirect returns to this origin. */
async function runWebFlow(
  label: string,
  redirectUri: string,
  buildURL: (redirectUri: string, state: string) => string,
  login: (code: string, redirectUri: string) => Promise<unknown>,
): Promise<FlowOutcome> {
  try {
    const { code } = await runPopupFlow(redirectUri, buildURL);
    await login(code, redirectUri);
    return { kind: "success" };
  } catch (error) {
    console.error(`Web ${label} Sign-In Error:`, error);
    if (error instanceof PopupCancelled) return { kind: "silent" };
    return { kind: "error", message: error instanceof Error ? error.message : `${label} sign-in failed` };
  }
}

function useFlowRunner({ onSuccess, onError }: SocialButtonProps) {
  const navigate = useNavigate();
  const [busy, setBusy] = useState(false);
  // The ref closes the gap between two clicks in the same frame, before `busy` re-renders.
  const running = useRef(false);
  const run = async (flow: () => Promise<FlowOutcome>) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    try {
      const outcome = await flow();
      if (outcome.kind === "success") {
        if (onSuccess) onSuccess();
        else {
          navigate("/track");
          focusNextPageHeading();
        }
      } else if (outcome.kind === "error") {
        onError?.(outcome.message);
      }
    } finally {
      running.current = false;
      setBusy(false);
    }
  };
  return { busy, run };
}

const baseClass =
  "inline-flex h-10 w-full items-center justify-center gap-2 rounded-md px-4 text-sm font-medium transition-colors " +
  "disabled:pointer-events-none disabled:opacity-50";

export function GoogleSignInButton({ text = "signin_with", ...props }: SocialButtonProps & { text?: string }) {
  const { loginWithGoogleCode, isLoading } = useAuth();
  const { busy, run } = useFlowRunner(props);
  const endpoint = authorizeEndpoint("google");
  const clientId = config.googleClientId;

  const onClick = () =>
    run(() =>
      isDesktopShell()
        ? runGoogleDesktopFlow({ shell, endpoint, clientId, login: loginWithGoogleCode })
        : runWebFlow(
            "Google",
            `${window.location.origin}/signin`,
            (redirectUri, state) => googleAuthorizationURL(endpoint, clientId, redirectUri, state),
            loginWithGoogleCode,
          ),
    );

  return (
    <button
      type="button"
      data-testid="google-signin-button"
      onClick={onClick}
      disabled={busy || isLoading}
      className={cn(baseClass, "border border-border bg-background text-foreground shadow-xs hover:bg-accent/40")}
    >
      {busy ? <Spinner /> : <GoogleMark />}
      {googleButtonLabel(text)}
    </button>
  );
}

export function AppleSignInButton({ text = "signin", ...props }: SocialButtonProps & { text?: string }) {
  const { loginWithAppleCode } = useAuth();
  const { busy, run } = useFlowRunner(props);
  const endpoint = authorizeEndpoint("apple");
  const clientId = config.appleClientId;
  const redirectOrigin = webSiteURL();

  const onClick = () =>
    run(() =>
      isDesktopShell()
        ? runAppleDesktopFlow({ shell, endpoint, clientId, redirectOrigin, login: loginWithAppleCode })
        : runWebFlow(
            "Apple",
            window.location.origin,
            (redirectUri, state) => appleAuthorizationURL(endpoint, clientId, redirectUri, state),
            (code, redirectUri) => loginWithAppleCode(code, redirectUri, clientId),
          ),
    );

  return (
    <button
      type="button"
      data-testid="apple-signin-button"
      onClick={onClick}
      disabled={busy}
      className={cn(
        baseClass,
        "bg-black text-white hover:bg-black/85 dark:bg-white dark:text-black dark:hover:bg-white/85",
      )}
    >
      {busy ? <Spinner /> : <AppleMark />}
      {appleButtonLabel(text)}
    </button>
  );
}

function GoogleMark() {
  return (
    <svg aria-hidden viewBox="0 0 48 48" className="size-4">
      <path
        fill="#EA4335"
        d="M24 9.5c3.54 0 6.71 1.22 9.21 3.6l6.85-6.85C35.9 2.38 30.47 0 24 0 14.62 0 6.51 5.38 2.56 13.22l7.98 6.19C12.43 13.72 17.74 9.5 24 9.5z"
      />
      <path
        fill="#4285F4"
        d="M46.98 24.55c0-1.57-.15-3.09-.38-4.55H24v9.02h12.94c-.58 2.96-2.26 5.48-4.78 7.18l7.73 6c4.51-4.18 7.09-10.36 7.09-17.65z"
      />
      <path
        fill="#FBBC05"
        d="M10.53 28.59A14.5 14.5 0 0 1 9.5 24c0-1.59.28-3.14.76-4.59l-7.98-6.19A23.94 23.94 0 0 0 0 24c0 3.87.92 7.54 2.56 10.78l7.97-6.19z"
      />
      <path
        fill="#34A853"
        d="M24 48c6.48 0 11.93-2.13 15.89-5.81l-7.73-6c-2.15 1.45-4.92 2.3-8.16 2.3-6.26 0-11.57-4.22-13.47-9.91l-7.98 6.19C6.51 42.62 14.62 48 24 48z"
      />
    </svg>
  );
}

function AppleMark() {
  return (
    <svg aria-hidden viewBox="0 0 24 24" className="size-4 fill-current">
      <path d="M16.37 12.79c-.02-2.3 1.88-3.41 1.97-3.46-1.07-1.57-2.74-1.78-3.33-1.8-1.42-.14-2.77.83-3.49.83-.72 0-1.83-.81-3.01-.79-1.55.02-2.98.9-3.77 2.28-1.61 2.79-.41 6.92 1.16 9.18.77 1.11 1.68 2.35 2.88 2.31 1.16-.05 1.59-.75 2.99-.75 1.39 0 1.79.75 3.01.72 1.24-.02 2.03-1.13 2.79-2.24.88-1.29 1.24-2.53 1.26-2.6-.03-.01-2.42-.93-2.46-3.68zM14.08 6.04c.64-.77 1.07-1.84.95-2.91-.92.04-2.03.61-2.69 1.38-.59.68-1.11 1.77-.97 2.82 1.03.08 2.07-.52 2.71-1.29z" />
    </svg>
  );
}
