// "/verify-email/<token>": confirms the address from the mailed link.
import { useEffect, useRef, useState } from "react";
import { CheckCircle2, Loader2, XCircle } from "lucide-react";
import { Link, useNavigate, useParams } from "react-router";
import { apiClient } from "@front/core/api/ApiClient";
import type { User } from "@front/core/api/types";
import { dataCache } from "@front/core/cache/DataCache";
import { useAuth } from "@front/core/session/useAuth";
import { tokenStore } from "@front/core/stores/TokenStore";
import { Button } from "@front/ui/button";
import { messageOf } from "@front/accounts/formRules";
import { PublicPage } from "@front/accounts/PublicPage";
import { isVerifiedMessage, tokenFromPath } from "@front/accounts/verification";

type Status = "loading" | "success" | "error";

const SUBTITLES: Record<Status, string> = {
  loading: "Please wait while we verify your email address...",
  success: "Your email address has been verified successfully!",
  error: "There was an issue verifying your email address.",
};

const TITLES: Record<Status, string> = {
  loading: "Verifying Email...",
  success: "Email Verified!",
  error: "Verification Failed",
};

export default function VerifyEmailPage() {
  const params = useParams();
  const navigate = useNavigate();
  const { updateUser, isAuthenticated } = useAuth();
  const [status, setStatus] = useState<Status>("loading");
  const [message, setMessage] = useState("Verifying your email address...");
  const [verifiedUser, setVerifiedUser] = useState<User | null>(null);
  // The token is used once: a second effect run (development double render) must not resend it.
  const started = useRef(false);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    const token = tokenFromPath(window.location.pathname, "/verify-email/", params.token ?? "");
    if (!token) {
      setStatus("error");
      setMessage("No verification token found. Please use the link from your verification email.");
      return;
    }
    void (async () => {
      try {
        const answer = await apiClient.verifyEmail(token);
        if (!isVerifiedMessage(answer?.message)) {
          setStatus("error");
          setMessage(answer?.message || "Email verification failed. The link may be invalid or expired.");
          return;
        }
        if (tokenStore.getAccessToken()) {
          try {
            updateUser(await dataCache.read("getProfile", []));
          } catch {
            if (answer.user) updateUser(answer.user);
          }
        }
        setVerifiedUser(answer.user ?? null);
        setStatus("success");
        setMessage(answer.message || "Your email has been successfully verified!");
        window.history.replaceState(window.history.state, "", "/verify-email");
      } catch (error) {
        console.error("Email verification error:", error);
        setStatus("error");
        setMessage(messageOf(error) ?? "An error occurred while verifying your email. Please try again.");
      }
    })();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const signedIn = isAuthenticated || Boolean(tokenStore.getAccessToken());

  return (
    <PublicPage withHeader>
      <main className="flex min-h-[calc(100vh-4rem)] flex-col items-center justify-center bg-background px-4 py-10">
        <div className="w-full max-w-md">
          <div className="mb-6 text-center">
            <h1 className="text-3xl font-bold text-foreground">Email Verification</h1>
            <p className="mt-2 text-sm text-muted-foreground">{SUBTITLES[status]}</p>
          </div>
          <div data-slot="auth-card" className="rounded-xl border border-border bg-card p-8 text-center shadow-sm">
            {status === "loading" ? (
              <Loader2
                data-testid="loading-spinner"
                aria-hidden
                className="mx-auto mb-4 size-12 animate-spin text-primary"
              />
            ) : status === "success" ? (
              <CheckCircle2
                data-testid="check-circle-icon"
                aria-hidden
                className="mx-auto mb-4 size-12 text-emerald-500"
              />
            ) : (
              <XCircle data-testid="error-circle-icon" aria-hidden className="mx-auto mb-4 size-12 text-red-500" />
            )}
            <h2 className="mb-2 text-xl font-semibold text-foreground">{TITLES[status]}</h2>
            <p data-testid="verify-message" className="text-sm text-muted-foreground">
              {message}
            </p>

            {status === "success" && verifiedUser ? (
              <div className="mt-5 rounded-lg border border-border bg-muted/40 p-3 text-left">
                <div className="flex items-center justify-between">
                  <span className="text-xs font-medium text-muted-foreground">Email Address</span>
                  <span className="rounded-full bg-emerald-100 px-2 py-0.5 text-xs font-medium text-emerald-700 dark:bg-emerald-900/50 dark:text-emerald-300">
                    Verified
                  </span>
                </div>
                <p className="mt-1 text-sm text-foreground">{verifiedUser.email}</p>
              </div>
            ) : null}

            {status === "success" ? (
              <Button size="lg" className="mt-6 w-full" onClick={() => navigate(signedIn ? "/track" : "/signin")}>
                {signedIn ? "Go to Dashboard" : "Continue to Sign In"}
              </Button>
            ) : null}

            {status === "error" ? (
              <>
                <div className="mt-6 flex flex-col gap-2">
                  <Button asChild size="lg" className="w-full">
                    <Link to="/signup">Try Signing Up Again</Link>
                  </Button>
                  <Button asChild variant="outline" size="lg" className="w-full">
                    <Link to="/">Back to Home</Link>
                  </Button>
                </div>
                <div className="mt-6 text-left text-sm text-muted-foreground">
                  <p>If you continue to have issues, please check that:</p>
                  <ul className="mt-2 list-disc space-y-1 pl-5">
                    <li>The verification link is not expired</li>
                    <li>You're using the most recent verification email</li>
                    <li>Your email address is correct</li>
                  </ul>
                </div>
              </>
            ) : null}
          </div>
        </div>
      </main>
    </PublicPage>
  );
}
