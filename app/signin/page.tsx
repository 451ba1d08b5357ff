// "/signin": e-mail sign-in with the Google and Apple buttons above the form.
import { useState, type FormEvent } from "react";
import { Link, useNavigate } from "react-router";
import { PRODUCT_NAME } from "@front/core/config";
import { useAuth } from "@front/core/session/useAuth";
import { Button } from "@front/ui/button";
import { focusNextPageHeading } from "@front/ui/focus";
import { fieldErrorsOf, hasErrors, readFieldError, validateSignIn, type FieldErrors } from "@front/accounts/formRules";
import { AppleSignInButton, GoogleSignInButton } from "@front/accounts/SocialButtons";
import { AuthCard, AuthScreen, Divider } from "@front/accounts/ui/AuthCard";
import { ErrorBox, PasswordField, TextField } from "@front/accounts/ui/FormField";
import { Spinner } from "@front/accounts/ui/Spinner";
import { PublicPage } from "@front/accounts/PublicPage";
import { ServiceAddressField } from "@front/accounts/ServiceAddressField";

type Field = "email" | "password";

export default function SignInPage() {
  const { login, isLoading, error, clearError } = useAuth();
  const navigate = useNavigate();
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [errors, setErrors] = useState<FieldErrors<Field>>({});

  const edit = (field: Field, value: string, set: (v: string) => void) => {
    set(value);
    setErrors((e) => ({ ...e, [field]: undefined }));
  };

  const onSubmit = async (event: FormEvent) => {
    event.preventDefault();
    clearError();
    const found = validateSignIn(email, password);
    setErrors(found);
    if (hasErrors(found)) return;
    try {
      await login(email, password);
      navigate("/track");
      focusNextPageHeading();
    } catch (failure) {
      const body = fieldErrorsOf(failure);
      const fromService: FieldErrors<Field> = {};
      const emailText = readFieldError(body, "email");
      const passwordText = readFieldError(body, "password");
      if (emailText) fromService.email = emailText;
      if (passwordText) fromService.password = passwordText;
      if (hasErrors(fromService)) {
        setErrors(fromService);
        clearError();
      }
    }
  };

  const fieldErrorShown = Boolean(errors.email || errors.password);

  return (
    <PublicPage>
      <AuthScreen>
        <AuthCard title="Sign In" subtitle={`Welcome back to ${PRODUCT_NAME}`}>
          <div className="flex flex-col gap-3">
            <GoogleSignInButton text="signin_with" />
            <AppleSignInButton text="signin" />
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
              value={email}
              disabled={isLoading}
              error={errors.email}
              onChange={(e) => edit("email", e.target.value, setEmail)}
            />
            <PasswordField
              label="Password"
              name="password"
              autoComplete="current-password"
              data-testid="password-input"
              value={password}
              disabled={isLoading}
              error={errors.password}
              onChange={(e) => edit("password", e.target.value, setPassword)}
            />
            <div className="flex justify-end">
              <Link to="/forgot-password" className="text-sm text-primary hover:underline">
                Forgot password?
              </Link>
            </div>
            <Button type="submit" size="lg" className="w-full" disabled={isLoading} data-testid="login-button">
              {isLoading ? (
                <>
                  <Spinner /> Signing In...
                </>
              ) : (
                "Sign In"
              )}
            </Button>
          </form>
        </AuthCard>
        <p className="mt-6 text-center text-sm text-muted-foreground">
          Don't have an account?{" "}
          <Link to="/signup" data-testid="signup-link" className="font-medium text-primary hover:underline">
            Sign up
          </Link>
        </p>
        <ServiceAddressField />
      </AuthScreen>
    </PublicPage>
  );
}
