// Sends a new verification e-mail at most once a minute; the cooldown survives reloads.
import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import { apiClient } from "@front/core/api/ApiClient";
import { useToast } from "@front/ui/toast";
import { messageOf } from "./formRules";
import { clearCooldown, readRemainingCooldown, startCooldown } from "./resendCooldown";

export interface ResendVerificationValue {
  resendLoading: boolean;
  resendCooldown: number;
  canResend: boolean;
  resendVerificationEmail(email: string): Promise<void>;
}

const ResendVerificationContext = createContext<ResendVerificationValue | null>(null);

export function ResendVerificationProvider({ children }: { children: ReactNode }) {
  const { showToast } = useToast();
  const [resendLoading, setResendLoading] = useState(false);
  const [resendCooldown, setResendCooldown] = useState(() => readRemainingCooldown());

  useEffect(() => {
    if (resendCooldown <= 0) return;
    const timer = setTimeout(() => {
      const next = resendCooldown - 1;
      if (next <= 0) clearCooldown();
      setResendCooldown(Math.max(0, next));
    }, 1000);
    return () => clearTimeout(timer);
  }, [resendCooldown]);

  const resendVerificationEmail = useCallback(
    async (email: string) => {
      if (!email || resendCooldown > 0 || resendLoading) return;
      setResendLoading(true);
      try {
        await apiClient.resendVerificationEmail(email);
        showToast("Verification email sent! Please check your inbox.", "success");
        setResendCooldown(startCooldown());
      } catch (error) {
        console.error("Failed to resend verification email:", error);
        showToast(messageOf(error) ?? "Failed to send verification email. Please try again.", "error");
      } finally {
        setResendLoading(false);
      }
    },
    [resendCooldown, resendLoading, showToast],
  );

  const value = useMemo<ResendVerificationValue>(
    () => ({
      resendLoading,
      resendCooldown,
      canResend: resendCooldown === 0 && !resendLoading,
      resendVerificationEmail,
    }),
    [resendLoading, resendCooldown, resendVerificationEmail],
  );

  return <ResendVerificationContext.Provider value={value}>{children}</ResendVerificationContext.Provider>;
}

export function useResendVerification(): ResendVerificationValue {
  const value = useContext(ResendVerificationContext);
  if (!value) throw new Error("useResendVerification must be used within a ResendVerificationProvider");
  return value;
}
