// Whether a failure means the service could not be reached (as opposed to a refusal).
import { HttpError, NetworkError } from "../api/errors";

export function isNetworkFailure(error: unknown): boolean {
  if (typeof navigator !== "undefined" && navigator.onLine === false) return true;
  if (error instanceof NetworkError) return true;
  if (error instanceof TypeError) return true;
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return (
    message.startsWith("Request timeout") ||
    message.includes("Failed to fetch") ||
    message.includes("NetworkError") ||
    message.includes("Load failed")
  );
}

/** A 503: the service could not store the change now (its database was out of reach) and asks to
 * be tried again later, which is what the offline journal does. */
export function isServiceUnavailable(error: unknown): boolean {
  return error instanceof HttpError && error.status === 503;
}
