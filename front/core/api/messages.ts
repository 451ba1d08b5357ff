// Turns an error body of the service into the one message a person reads.

const PREFERRED_KEYS = [
  "detail",
  "message",
  "error",
  "non_field_errors",
  "email",
  "password",
  "password_confirm",
  "password_confirmation",
  "username",
];

function textOf(value: unknown): string | undefined {
  if (typeof value === "string") return value || undefined;
  if (Array.isArray(value) && value.length > 0) {
    const first = value[0];
    if (first === null || first === undefined) return undefined;
    const text = typeof first === "string" ? first : typeof first === "object" ? JSON.stringify(first) : String(first);
    return text || undefined;
  }
  return undefined;
}

/** First readable message of the body, else "API Error: " + the status text. */
export function extractErrorMessage(body: unknown, statusText: string): string {
  if (body !== null && typeof body === "object" && !Array.isArray(body)) {
    const record = body as Record<string, unknown>;
    for (const key of PREFERRED_KEYS) {
      const text = textOf(record[key]);
      if (text) return text;
    }
    for (const key of Object.keys(record)) {
      const text = textOf(record[key]);
      if (text) return text;
    }
  }
  return `API Error: ${statusText}`;
}

/** The first message a form shows under one field: the first list element, or the string. */
export function fieldMessage(fieldErrors: Record<string, unknown> | undefined, field: string): string | undefined {
  return fieldErrors ? textOf(fieldErrors[field]) : undefined;
}

/** What a person reads when the service cannot be reached or fails on its side. */
export const SERVICE_UNREACHABLE_MESSAGE = "Can't reach the Orvella service. Check that it is running and try again.";

/**
 * The message a screen shows for a failed call: the service's own words where it sent some, a
 * plain sentence for a transport failure, a timeout or a server fault without a message, in place
 * of the browser's or the status line's wording.
 */
export function userFacingMessage(error: unknown): string | undefined {
  if (error instanceof TypeError) return SERVICE_UNREACHABLE_MESSAGE;
  if (error instanceof Error && error.name === "TimeoutError") return SERVICE_UNREACHABLE_MESSAGE;
  const status = (error as { status?: unknown } | null)?.status;
  const message = error instanceof Error ? error.message : undefined;
  if (typeof status === "number" && status >= 500 && (!message || message.startsWith("API Error: "))) {
    return SERVICE_UNREACHABLE_MESSAGE;
  }
  return message || undefined;
}
