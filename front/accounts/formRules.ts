// Field rules shared by the account forms and the reading of the service's field errors.
import { userFacingMessage } from "@front/core/api/messages";

export type FieldErrors<K extends string> = Partial<Record<K, string>>;

const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function emailError(email: string): string | undefined {
  if (!email) return "Email is required";
  if (!EMAIL_PATTERN.test(email)) return "Please enter a valid email";
  return undefined;
}

export function newPasswordError(password: string): string | undefined {
  if (!password) return "Password is required";
  if (password.length < 8) return "Password must be at least 8 characters";
  return undefined;
}

export function confirmationError(password: string, confirmation: string): string | undefined {
  if (!confirmation) return "Please confirm your password";
  if (confirmation !== password) return "Passwords do not match";
  return undefined;
}

/** Drops the keys whose rule passed, so "no errors" is an empty object. */
export function compact<K extends string>(errors: Record<K, string | undefined>): FieldErrors<K> {
  const out: FieldErrors<K> = {};
  for (const key of Object.keys(errors) as K[]) {
    const value = errors[key];
    if (value) out[key] = value;
  }
  return out;
}

export function hasErrors(errors: object): boolean {
  return Object.keys(errors).length > 0;
}

export function validateSignIn(email: string, password: string): FieldErrors<"email" | "password"> {
  return compact({ email: emailError(email), password: password ? undefined : "Password is required" });
}

export function validateSignUp(
  email: string,
  password: string,
  confirmPassword: string,
): FieldErrors<"email" | "password" | "confirmPassword"> {
  return compact({
    email: emailError(email),
    password: newPasswordError(password),
    confirmPassword: confirmationError(password, confirmPassword),
  });
}

export function validateNewPassword(
  newPassword: string,
  newPasswordConfirm: string,
): FieldErrors<"newPassword" | "newPasswordConfirm"> {
  return compact({
    newPassword: newPasswordError(newPassword),
    newPasswordConfirm: confirmationError(newPassword, newPasswordConfirm),
  });
}

/** The profile's password forms word their rules a little differently from sign-up. */
export function validateProfilePassword(
  fields: { currentPassword?: string; newPassword: string; confirmPassword: string },
  requireCurrent: boolean,
): FieldErrors<"currentPassword" | "newPassword" | "confirmPassword"> {
  const { currentPassword = "", newPassword, confirmPassword } = fields;
  return compact({
    currentPassword: requireCurrent && !currentPassword ? "Current password is required" : undefined,
    newPassword: !newPassword
      ? "New password is required"
      : newPassword.length < 8
        ? "Password must be at least 8 characters"
        : undefined,
    confirmPassword: !confirmPassword
      ? "Please confirm your new password"
      : confirmPassword !== newPassword
        ? "Passwords do not match"
        : undefined,
  });
}

/**
 * One key of a failed call's parsed body: a string as is, the first element of a
 * non-empty list as text, anything else absent.
 */
export function readFieldError(fieldErrors: unknown, key: string): string | undefined {
  if (!fieldErrors || typeof fieldErrors !== "object" || Array.isArray(fieldErrors)) return undefined;
  const value = (fieldErrors as Record<string, unknown>)[key];
  if (typeof value === "string") return value;
  if (Array.isArray(value) && value.length > 0) return String(value[0]);
  return undefined;
}

/** The parsed error body a failure carries, if any. */
export function fieldErrorsOf(error: unknown): unknown {
  if (error && typeof error === "object" && "fieldErrors" in error) {
    return (error as { fieldErrors?: unknown }).fieldErrors;
  }
  return undefined;
}

export function messageOf(error: unknown): string | undefined {
  if (error instanceof Error) return userFacingMessage(error);
  if (error && typeof error === "object" && "message" in error) {
    const m = (error as { message?: unknown }).message;
    if (typeof m === "string" && m) return m;
  }
  return undefined;
}
