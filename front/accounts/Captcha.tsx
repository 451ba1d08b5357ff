// The sign-up captcha: Cloudflare Turnstile in invisible mode when a site key is configured,
// otherwise a local stand-in that yields a token at once (the service accepts it only when it
// has no captcha secret).
import { useEffect, useRef } from "react";
import { config } from "@front/core/config";

export const STAND_IN_TOKEN = "local-captcha-stand-in";
const TURNSTILE_SRC = "https://challenges.cloudflare.com/turnstile/v0/api.js?render=explicit";

interface CaptchaProps {
  onToken(token: string): void;
  onExpire(): void;
  onError(): void;
}

interface Turnstile {
  render(element: HTMLElement, options: Record<string, unknown>): string;
  remove(widgetId: string): void;
}

declare global {
  interface Window {
    turnstile?: Turnstile;
  }
}

let scriptPromise: Promise<Turnstile> | undefined;
function loadTurnstile(): Promise<Turnstile> {
  scriptPromise ??= new Promise<Turnstile>((resolve, reject) => {
    if (window.turnstile) return resolve(window.turnstile);
    const script = document.createElement("script");
    script.src = TURNSTILE_SRC;
    script.async = true;
    script.onload = () => (window.turnstile ? resolve(window.turnstile) : reject(new Error("Turnstile missing")));
    script.onerror = () => {
      scriptPromise = undefined;
      reject(new Error("Turnstile failed to load"));
    };
    document.head.appendChild(script);
  });
  return scriptPromise;
}

export function Captcha({ onToken, onExpire, onError }: CaptchaProps) {
  const siteKey = config.captchaSiteKey;
  const container = useRef<HTMLDivElement>(null);
  const handlers = useRef({ onToken, onExpire, onError });
  handlers.current = { onToken, onExpire, onError };

  useEffect(() => {
    if (!siteKey) {
      handlers.current.onToken(STAND_IN_TOKEN);
      return;
    }
    let widgetId: string | undefined;
    let cancelled = false;
    loadTurnstile().then(
      (turnstile) => {
        if (cancelled || !container.current) return;
        widgetId = turnstile.render(container.current, {
          sitekey: siteKey,
          size: "invisible",
          theme: "light",
          callback: (token: string) => handlers.current.onToken(token),
          "expired-callback": () => handlers.current.onExpire(),
          "error-callback": () => handlers.current.onError(),
        });
      },
      () => {
        if (!cancelled) handlers.current.onError();
      },
    );
    return () => {
      cancelled = true;
      if (widgetId) window.turnstile?.remove(widgetId);
    };
  }, [siteKey]);

  return (
    <div
      ref={container}
      data-testid={siteKey ? "captcha-widget" : "captcha-stand-in"}
      className="flex justify-center"
    />
  );
}
