import type { ReactNode } from "react";

// Pass-through until the e-mail verification resend with its cooldown lands.
export function ResendVerificationProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
