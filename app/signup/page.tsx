// "/signup": create an account with e-mail, password and the invisible captcha.
import { useState, type FormEvent } from "react";
import { Link, useNavigate } from "react-router";
import { PRODUCT_NAME } from "@front/core/config";
import { useAuth } from "@front/core/session/useAuth";
import { deviceTimeZone } from "@front/core/time/deviceTimeZone";
import { Button } from "@front/ui/button";
import { Captcha } from "@front/accounts/Captcha";
import { fieldErrorsOf, hasErrors, readFieldError, validateSignUp, type FieldErrors } from "@front/accounts/formRules";
import { PublicPage } from "@front/accounts/PublicPage";
import { AppleSignInButton, GoogleSignInButton } from "@front/accounts/SocialButtons";
import { AuthCard, AuthScreen, Divider } from "@front/accounts/ui/AuthCard";
import { ErrorBox, PasswordField, TextField } from "@front/accounts/ui/FormField";
import { Spinner } from "@front/accounts/ui/Spinner";

type Field = "email" | "password" | "confirmPassword";

declare global {
  interface Window {
    gtag?: (...args: unknown[]) => void;
  }
}

export default function SignUpPage() {
  const { signup, isLoading, error, clearError } = useAuth();
  const navigate = useNavigate();
  const [values, setValues] = useState<Record<Field, string>>({ email: "", password: "", confirmPassword: "" });
  const [errors, setErrors] = useState<FieldErrors<Field>>({});
  const [captchaToken, setCaptchaToken] = useState<string | null>(null);
  const [verification, setVerification] = useState<string | null>(null);

  const edit = (field: Field, value: string) => {
    setValues((v) => ({ ...v, [field]: value }));
    setErrors((e) => ({ ...e, [field]: undefined }));
  };

  const onSubmit = async (event: FormEvent) => {
    event.preventDefault();
    clearError();
    const found = validateSignUp(values.email, values.password, values.confirmPassword);
    if (!captchaToken) {
      setVerification("Please complete the verification");
      return;
    }
    setErrors(found);
    setVerification(null);
    if (hasErrors(found)) return;
    try {
      await signup({
        email: values.email,
        password: values.password,
        password_confirm: values.confirmPassword,
        turnstile_token: captchaToken,
        timezone: deviceTimeZone(),
      });
      window.gtag?.("event", "sign_up", { method: "email" });
      navigate("/track");
    } catch (failure) {
      const body = fieldErrorsOf(failure);
      const fromService: FieldErrors<Field> = {};
      const email = readFieldError(body, "email");
      const password = readFieldError(body, "password");
      const confirm = readFieldError(body, "password_confirm") ?? readFieldError(body, "password_confirmation");
      const captcha = readFieldError(body, "turnstile_token");
      if (email) fromService.email = email;
      if (password) fromService.password = password;
      if (confirm) fromService.confirmPassword = confirm;
      if (hasErrors(fromService) || captcha) {
        setErrors(fromService);
        if (captcha) setVerification(captcha);
        clearError();
      }
    }
  };

  const fieldErrorShown = Boolean(errors.email || errors.password || errors.confirmPassword);

  return (
    <PublicPage>
      <AuthScreen>
        <AuthCard title="Create Account" subtitle={`Join ${PRODUCT_NAME} to organize your life`}>
          <div className="flex flex-col gap-3">
            <GoogleSignInButton text="signup_with" />
            <AppleSignInButton text="signup" />
          </div>
          <Divider label="Or continue with email" />
          <form noValidate onSubmit={onSubmit} className="flex flex-col gap-4">
            {!fieldErrorShown ? <ErrorBox message={error} /> : null}
            <TextField
              label="Email"
              type="text"
              name="email"
              autoComplete="email"
              autoFocus
              data-testid="email-input"
              value={values.email}
              disabled={isLoading}
              error={errors.email}
              onChange={(e) => edit("email", e.target.value)}
            />
            <PasswordField
              label="Password"
              name="password"
              autoComplete="new-password"
              data-testid="password-input"
              value={values.password}
              disabled={isLoading}
              error={errors.password}
              onChange={(e) => edit("password", e.target.value)}
            />
            <PasswordField
              label="Confirm Password"
              name="confirmPassword"
              autoComplete="new-password"
              data-testid="confirm-password-input"
              value={values.confirmPassword}
              disabled={isLoading}
              error={errors.confirmPassword}
              onChange={(e) => edit("confirmPassword", e.target.value)}
            />
            <Captcha
              onToken={(token) => {
                setCaptchaToken(token);
                setVerification(null);
              }}
              onExpire={() => {
                setCaptchaToken(null);
                setVerification("Verification expired. Please verify again.");
              }}
              onError={() => {
                setCaptchaToken(null);
                setVerification("Verification failed. Please try again.");
              }}
            />
            {verification ? (
              <p role="alert" data-testid="verification-message" className="text-center text-sm text-red-500">
                {verification}
              </p>
            ) : null}
            <Button type="submit" size="lg" className="w-full" disabled={isLoading} data-testid="signup-button">
              {isLoading ? (
                <>
                  <Spinner /> Creating Account...
                </>
              ) : (
                "Create Account"
              )}
            </Button>
          </form>
        </AuthCard>
        <p className="mt-6 text-center text-sm text-muted-foreground">
          Already have an account?{" "}
          <Link to="/signin" data-testid="signin-link" className="font-medium text-primary hover:underline">
            Sign in
          </Link>
        </p>
      </AuthScreen>
    </PublicPage>
  );
}
