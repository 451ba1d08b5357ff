import { useEffect, type ReactNode } from "react";
import { isSessionExpiredError } from "@front/core/api/errors";

/** Swallows session expiries that escape their callers; logs every other unhandled rejection. */
export function GlobalErrorHandler({ children }: { children: ReactNode }) {
  useEffect(() => {
    const onRejection = (event: PromiseRejectionEvent) => {
      if (isSessionExpiredError(event.reason)) {
        event.preventDefault();
        return;
      }
      console.error("Unhandled promise rejection:", event.reason);
    };
    const onError = (event: ErrorEvent) => {
      if (isSessionExpiredError(event.error)) event.preventDefault();
    };
    window.addEventListener("unhandledrejection", onRejection);
    window.addEventListener("error", onError);
    return () => {
      window.removeEventListener("unhandledrejection", onRejection);
      window.removeEventListener("error", onError);
    };
  }, []);
  return <>{children}</>;
}
