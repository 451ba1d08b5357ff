// Error kinds raised by the service client; callers tell them apart by `kind`.

export type ApiErrorKind = "http" | "session-expired" | "timeout" | "network" | "invalid-json" | "invalid-response";

/** An answer outside 200-299; `fieldErrors` is the whole parsed body when it was JSON. */
export class HttpError extends Error {
  readonly kind = "http" as const;
  constructor(
    message: string,
    readonly status: number,
    readonly fieldErrors?: Record<string, unknown>,
  ) {
    super(message);
    this.name = "HttpError";
  }
}

export class SessionExpiredError extends Error {
  readonly kind = "session-expired" as const;
  constructor() {
    super("Session expired");
    this.name = "SessionExpiredError";
  }
}

export class TimeoutError extends Error {
  readonly kind = "timeout" as const;
  constructor(path: string) {
    super(`Request timeout: ${path}`);
    this.name = "TimeoutError";
  }
}

/** A transport failure (or the developer's forced offline), as the fetch type error is. */
export class NetworkError extends TypeError {
  readonly kind = "network" as const;
  constructor(message: string) {
    super(message);
    this.name = "NetworkError";
  }
}

export class InvalidJsonError extends Error {
  readonly kind = "invalid-json" as const;
  constructor() {
    super("Invalid JSON response from server");
    this.name = "InvalidJsonError";
  }
}

/** A success answer whose shape is not what the client reads: `path` is the field ("" for the whole answer). */
export class InvalidResponseError extends Error {
  readonly kind = "invalid-response" as const;
  constructor(
    readonly endpoint: string,
    readonly path: string,
    readonly detail: string,
  ) {
    super(`Unexpected answer from ${endpoint}: ${path ? `${path}: ` : ""}${detail}`);
    this.name = "InvalidResponseError";
  }
}

export function isSessionExpiredError(error: unknown): boolean {
  return (
    error instanceof SessionExpiredError ||
    (typeof error === "object" && error !== null && (error as { name?: unknown }).name === "SessionExpiredError")
  );
}

/** The message of any thrown value, or undefined when it carries none. */
export function errorMessage(error: unknown): string | undefined {
  if (error instanceof Error) return error.message || undefined;
  if (typeof error === "string") return error || undefined;
  if (typeof error === "object" && error !== null) {
    const message = (error as { message?: unknown }).message;
    if (typeof message === "string" && message) return message;
  }
  return undefined;
}

/** The field errors an HTTP error carries, if any. */
export function fieldErrorsOf(error: unknown): Record<string, unknown> | undefined {
  if (typeof error === "object" && error !== null) {
    const fields = (error as { fieldErrors?: unknown }).fieldErrors;
    if (fields && typeof fields === "object") return fields as Record<string, unknown>;
  }
  return undefined;
}
