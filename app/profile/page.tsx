// "/profile": the account, its time zone and password, clearing data, deleting the account, sign-out.
import { useEffect, useState } from "react";
import { LogOut } from "lucide-react";
import { apiClient } from "@front/core/api/ApiClient";
import type { User } from "@front/core/api/types";
import { dataCache } from "@front/core/cache/DataCache";
import { useAuth } from "@front/core/session/useAuth";
import { useIsOnline } from "@front/core/stores/ConnectivityState";
import { Button } from "@front/ui/button";
import { useResendVerification } from "@front/accounts/ResendVerificationProvider";
import { useTimeTracking } from "@front/core/tracking/useTimeTracking";
import { Card, CollapsibleSection, OFFLINE_HINT } from "@front/accounts/profile/Collapsible";
import { ClearDataCard, DeleteAccountCard } from "@front/accounts/profile/DangerSections";
import { PasswordForm } from "@front/accounts/profile/PasswordForms";
import { TimezoneEditor } from "@front/accounts/profile/TimezoneEditor";
import { useFreshVerification } from "@front/accounts/profile/useFreshVerification";
import { Spinner } from "@front/accounts/ui/Spinner";
import { PageFrame } from "@front/ui/PageFrame";
import { PageTitle } from "@front/ui/PageTitle";

function capitalise(text: string): string {
  return text ? text[0].toUpperCase() + text.slice(1) : text;
}

export default function ProfilePage() {
  const { user: sessionUser, socialAccount, updateUser, logout } = useAuth();
  const online = useIsOnline();
  const { resendLoading, resendCooldown, canResend, resendVerificationEmail } = useResendVerification();
  const { refreshCurrentTracking } = useTimeTracking();
  const [user, setUser] = useState<User | null>(sessionUser);
  const [passwordOpen, setPasswordOpen] = useState(false);

  useEffect(() => setUser(sessionUser), [sessionUser]);
  useFreshVerification(Boolean(sessionUser?.is_email_verified), online, updateUser);

  if (!user) {
    return (
      <PageFrame>
        <PageTitle title="Profile" description="View and manage your account information" />
        <Card className="flex items-center justify-center gap-2 py-10 text-sm text-muted-foreground">
          <Spinner /> Loading...
        </Card>
      </PageFrame>
    );
  }

  const saveTimezone = async (timezone: string) => {
    const updated = await apiClient.updateProfile({ timezone });
    setUser(updated);
    updateUser(updated);
  };

  const clearAllData = async () => {
    await apiClient.clearAllData();
    dataCache.clearCache();
    await refreshCurrentTracking();
  };

  const deleteAccount = async () => {
    await apiClient.deleteAccount();
    await logout();
  };

  const verified = Boolean(user.is_email_verified);
  const hasPassword = user.has_password !== false;

  return (
    <PageFrame className="flex flex-col gap-4">
      <PageTitle title="Profile" description="View and manage your account information" />

      <Card className="flex flex-col gap-5">
        <div className="flex flex-col gap-1">
          <span className="text-xs font-medium text-muted-foreground">Email address</span>
          <div className="flex flex-wrap items-center gap-2">
            <span data-testid="profile-email" className="text-sm font-medium text-foreground">
              {user.email}
            </span>
            <span
              data-testid="verification-badge"
              className={
                verified
                  ? "rounded-full bg-emerald-100 px-2 py-0.5 text-xs font-medium text-emerald-700 dark:bg-emerald-900/50 dark:text-emerald-300"
                  : "rounded-full bg-yellow-100 px-2 py-0.5 text-xs font-medium text-yellow-800 dark:bg-yellow-900/50 dark:text-yellow-300"
              }
            >
              {verified ? "Verified" : "Unverified"}
            </span>
            {!verified ? (
              <Button
                size="sm"
                variant="outline"
                data-testid="resend-verification"
                disabled={!canResend || !online}
                title={online ? undefined : OFFLINE_HINT}
                onClick={() => void resendVerificationEmail(user.email)}
              >
                {resendLoading ? <Spinner /> : resendCooldown > 0 ? `${resendCooldown}s` : "Resend verification"}
              </Button>
            ) : null}
          </div>
        </div>

        {socialAccount ? (
          <div className="flex flex-col gap-1">
            <span className="text-xs font-medium text-muted-foreground">Sign-in method</span>
            <span data-testid="sign-in-method" className="text-sm text-foreground">
              {capitalise(String(socialAccount.provider ?? ""))}
              {typeof socialAccount.name === "string" && socialAccount.name ? ` · ${socialAccount.name}` : ""}
            </span>
          </div>
        ) : null}

        <TimezoneEditor value={user.timezone} onSave={saveTimezone} />

        <CollapsibleSection
          title={hasPassword ? "Change password" : "Create password"}
          open={passwordOpen}
          online={online}
          testId="password-section"
          onToggle={() => setPasswordOpen((o) => !o)}
        >
          <PasswordForm mode={hasPassword ? "change" : "set"} />
        </CollapsibleSection>
      </Card>

      <ClearDataCard online={online} onClear={clearAllData} />
      <DeleteAccountCard online={online} onDelete={deleteAccount} />

      <Button variant="outline" className="self-start" onClick={() => void logout()}>
        <LogOut aria-hidden /> Sign Out
      </Button>
    </PageFrame>
  );
}
