// "/forgot-password": asks the service to mail a reset link.
import { useState, type FormEvent } from "react";
import { ArrowLeft, CheckCircle2 } from "lucide-react";
import { Link } from "react-router";
import { apiClient } from "@front/core/api/ApiClient";
import { Button } from "@front/ui/button";
import { emailError, fieldErrorsOf, messageOf, readFieldError } from "@front/accounts/formRules";
import { PublicPage } from "@front/accounts/PublicPage";
import { AuthCard, AuthScreen } from "@front/accounts/ui/AuthCard";
import { ErrorBox, TextField } from "@front/accounts/ui/FormField";
import { Spinner } from "@front/accounts/ui/Spinner";

export default function ForgotPasswordPage() {
  const [email, setEmail] = useState("");
  const [emailProblem, setEmailProblem] = useState<string | undefined>();
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [sentTo, setSentTo] = useState<string | null>(null);

  const onSubmit = async (event: FormEvent) => {
    event.preventDefault();
    setError(null);
    const problem = emailError(email);
    setEmailProblem(problem);
    if (problem) return;
    setBusy(true);
    try {
      await apiClient.forgotPassword(email);
      setSentTo(email);
    } catch (failure) {
      const field = readFieldError(fieldErrorsOf(failure), "email");
      if (field) setEmailProblem(field);
      else setError(messageOf(failure) ?? "An error occurred. Please try again.");
    } finally {
      setBusy(false);
    }
  };

  return (
    <PublicPage>
      <AuthScreen>
        {sentTo !== null ? (
          <div data-slot="auth-card" className="rounded-xl border border-border bg-card p-8 text-center shadow-sm">
            <CheckCircle2 aria-hidden className="mx-auto mb-4 size-12 text-emerald-500" />
            <h1 className="mb-3 text-2xl font-bold text-foreground">Check Your Email</h1>
            <p className="mb-2 text-sm text-muted-foreground" data-testid="reset-sent-text">
              If an account exists with the email <strong className="text-foreground">{sentTo}</strong>, you will
              receive a password reset link shortly.
            </p>
            <p className="mb-6 text-sm text-muted-foreground">
              Please check your inbox and follow the instructions to reset your password.
            </p>
            <Button asChild className="w-full" size="lg">
              <Link to="/signin">Back to Sign In</Link>
            </Button>
          </div>
        ) : (
          <AuthCard title="Forgot Password" subtitle="Enter your email to receive a reset link">
            <form noValidate onSubmit={onSubmit} className="flex flex-col gap-4">
              <ErrorBox message={error} />
              <TextField
                label="Email"
                type="text"
                name="email"
                autoComplete="email"
                data-testid="email-input"
                value={email}
                disabled={busy}
                error={emailProblem}
                onChange={(e) => {
                  setEmail(e.target.value);
                  setEmailProblem(undefined);
                }}
              />
              <Button type="submit" size="lg" className="w-full" disabled={busy}>
                {busy ? (
                  <>
                    <Spinner /> Sending...
                  </>
                ) : (
                  "Send Reset Link"
                )}
              </Button>
              <Button asChild variant="link" className="w-full">
                <Link to="/signin">
                  <ArrowLeft aria-hidden /> Back to Sign In
                </Link>
              </Button>
            </form>
          </AuthCard>
        )}
      </AuthScreen>
    </PublicPage>
  );
}
