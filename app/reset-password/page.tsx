// "/reset-password/<token>": sets a new password from the mailed link.
import { useEffect, useState, type FormEvent } from "react";
import { CheckCircle2 } from "lucide-react";
import { useNavigate, useParams } from "react-router";
import { apiClient } from "@front/core/api/ApiClient";
import { Button } from "@front/ui/button";
import {
  fieldErrorsOf,
  hasErrors,
  messageOf,
  readFieldError,
  validateNewPassword,
  type FieldErrors,
} from "@front/accounts/formRules";
import { PublicPage } from "@front/accounts/PublicPage";
import { tokenFromPath } from "@front/accounts/verification";
import { AuthCard, AuthScreen } from "@front/accounts/ui/AuthCard";
import { ErrorBox, PasswordField } from "@front/accounts/ui/FormField";
import { Spinner } from "@front/accounts/ui/Spinner";

type Field = "newPassword" | "newPasswordConfirm";
const REDIRECT_AFTER_MS = 2000;

export default function ResetPasswordPage() {
  const params = useParams();
  const navigate = useNavigate();
  const [values, setValues] = useState<Record<Field, string>>({ newPassword: "", newPasswordConfirm: "" });
  const [errors, setErrors] = useState<FieldErrors<Field>>({});
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState(false);

  useEffect(() => {
    if (!done) return;
    const timer = setTimeout(() => navigate("/signin"), REDIRECT_AFTER_MS);
    return () => clearTimeout(timer);
  }, [done, navigate]);

  const edit = (field: Field, value: string) => {
    setValues((v) => ({ ...v, [field]: value }));
    setErrors((e) => ({ ...e, [field]: undefined }));
  };

  const onSubmit = async (event: FormEvent) => {
    event.preventDefault();
    setError(null);
    const found = validateNewPassword(values.newPassword, values.newPasswordConfirm);
    setErrors(found);
    if (hasErrors(found)) return;
    const token = tokenFromPath(window.location.pathname, "/reset-password/", params.token ?? "");
    setBusy(true);
    try {
      await apiClient.resetPassword(token, values.newPassword, values.newPasswordConfirm);
      setDone(true);
    } catch (failure) {
      const body = fieldErrorsOf(failure);
      const fromService: FieldErrors<Field> = {};
      const newPassword = readFieldError(body, "new_password");
      const confirm = readFieldError(body, "new_password_confirm");
      if (newPassword) fromService.newPassword = newPassword;
      if (confirm) fromService.newPasswordConfirm = confirm;
      const general = readFieldError(body, "non_field_errors") ?? readFieldError(body, "token");
      if (hasErrors(fromService)) setErrors(fromService);
      else setError(general ?? messageOf(failure) ?? "An error occurred. Please try again.");
    } finally {
      setBusy(false);
    }
  };

  return (
    <PublicPage withHeader>
      <AuthScreen>
        {done ? (
          <div data-slot="auth-card" className="rounded-xl border border-border bg-card p-8 text-center shadow-sm">
            <CheckCircle2 aria-hidden className="mx-auto mb-4 size-12 text-emerald-500" />
            <h1 className="mb-3 text-2xl font-bold text-foreground">Password Reset Successful</h1>
            <p className="mb-6 text-sm text-muted-foreground">
              Your password has been successfully reset. Redirecting to sign in...
            </p>
            <Button size="lg" className="w-full" onClick={() => navigate("/signin")}>
              Go to Sign In
            </Button>
          </div>
        ) : (
          <AuthCard title="Reset Your Password" subtitle="Enter your new password below">
            <form noValidate onSubmit={onSubmit} className="flex flex-col gap-4">
              <ErrorBox message={error} />
              <PasswordField
                label="New Password"
                name="newPassword"
                autoComplete="new-password"
                placeholder="Enter new password"
                hint="Must be at least 8 characters"
                data-testid="new-password-input"
                value={values.newPassword}
                disabled={busy}
                error={errors.newPassword}
                onChange={(e) => edit("newPassword", e.target.value)}
              />
              <PasswordField
                label="Confirm New Password"
                name="newPasswordConfirm"
                autoComplete="new-password"
                placeholder="Confirm new password"
                data-testid="confirm-new-password-input"
                value={values.newPasswordConfirm}
                disabled={busy}
                error={errors.newPasswordConfirm}
                onChange={(e) => edit("newPasswordConfirm", e.target.value)}
              />
              <Button type="submit" size="lg" className="w-full" disabled={busy}>
                {busy ? (
                  <>
                    <Spinner /> Resetting Password...
                  </>
                ) : (
                  "Reset Password"
                )}
              </Button>
              <Button
                type="button"
                variant="link"
                className="w-full"
                disabled={busy}
                onClick={() => navigate("/signin")}
              >
                Back to Sign In
              </Button>
            </form>
          </AuthCard>
        )}
      </AuthScreen>
    </PublicPage>
  );
}
