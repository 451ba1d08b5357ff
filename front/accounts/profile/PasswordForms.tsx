// The profile's change-password and set-password forms.
import { useEffect, useState, type FormEvent } from "react";
import { CheckCircle2 } from "lucide-react";
import { apiClient } from "@front/core/api/ApiClient";
import { Button } from "@front/ui/button";
import {
  fieldErrorsOf,
  hasErrors,
  messageOf,
  readFieldError,
  validateProfilePassword,
  type FieldErrors,
} from "../formRules";
import { ErrorBox, PasswordField } from "../ui/FormField";
import { Spinner } from "../ui/Spinner";

type Field = "currentPassword" | "newPassword" | "confirmPassword";
const SUCCESS_SHOWN_MS = 5000;

const SERVICE_KEYS: Record<string, Field> = {
  current_password: "currentPassword",
  new_password: "newPassword",
  new_password_confirm: "confirmPassword",
};

export function PasswordForm({ mode }: { mode: "change" | "set" }) {
  const requireCurrent = mode === "change";
  const empty = { currentPassword: "", newPassword: "", confirmPassword: "" };
  const [values, setValues] = useState<Record<Field, string>>(empty);
  const [errors, setErrors] = useState<FieldErrors<Field>>({});
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [success, setSuccess] = useState(false);

  useEffect(() => {
    if (!success) return;
    const timer = setTimeout(() => setSuccess(false), SUCCESS_SHOWN_MS);
    return () => clearTimeout(timer);
  }, [success]);

  const edit = (field: Field, value: string) => {
    setValues((v) => ({ ...v, [field]: value }));
    setErrors((e) => ({ ...e, [field]: undefined }));
  };

  const onSubmit = async (event: FormEvent) => {
    event.preventDefault();
    setError(null);
    const found = validateProfilePassword(values, requireCurrent);
    setErrors(found);
    if (hasErrors(found)) return;
    setBusy(true);
    try {
      if (requireCurrent) {
        await apiClient.changePassword(values.currentPassword, values.newPassword, values.confirmPassword);
      } else {
        await apiClient.setPassword(values.newPassword, values.confirmPassword);
      }
      setValues(empty);
      setSuccess(true);
    } catch (failure) {
      const body = fieldErrorsOf(failure);
      const fromService: FieldErrors<Field> = {};
      for (const [key, field] of Object.entries(SERVICE_KEYS)) {
        if (field === "currentPassword" && !requireCurrent) continue;
        const text = readFieldError(body, key);
        if (text) fromService[field] = text;
      }
      if (hasErrors(fromService)) setErrors(fromService);
      else setError(messageOf(failure) ?? "An error occurred. Please try again.");
    } finally {
      setBusy(false);
    }
  };

  return (
    <form noValidate onSubmit={onSubmit} className="flex flex-col gap-4" data-testid={`${mode}-password-form`}>
      {success ? (
        <p role="status" className="flex items-center gap-2 text-sm text-emerald-600 dark:text-emerald-400">
          <CheckCircle2 aria-hidden className="size-4" />
          {requireCurrent
            ? "Password changed successfully!"
            : "Password set successfully! You can now sign in with your email and password."}
        </p>
      ) : null}
      <ErrorBox message={error} />
      {requireCurrent ? (
        <PasswordField
          label="Current Password"
          autoComplete="current-password"
          placeholder="Enter current password"
          value={values.currentPassword}
          disabled={busy}
          error={errors.currentPassword}
          onChange={(e) => edit("currentPassword", e.target.value)}
        />
      ) : null}
      <PasswordField
        label="New Password"
        autoComplete="new-password"
        placeholder="Enter new password"
        hint="Must be at least 8 characters"
        value={values.newPassword}
        disabled={busy}
        error={errors.newPassword}
        onChange={(e) => edit("newPassword", e.target.value)}
      />
      <PasswordField
        label="Confirm New Password"
        autoComplete="new-password"
        placeholder="Confirm new password"
        value={values.confirmPassword}
        disabled={busy}
        error={errors.confirmPassword}
        onChange={(e) => edit("confirmPassword", e.target.value)}
      />
      <Button type="submit" disabled={busy} className="self-start">
        {busy ? (
          <>
            <Spinner /> {requireCurrent ? "Changing Password..." : "Setting Password..."}
          </>
        ) : requireCurrent ? (
          "Change Password"
        ) : (
          "Set Password"
        )}
      </Button>
    </form>
  );
}
