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
