import type { ReactNode } from "react";

// Pass-through until Google sign-in lands.
export function GoogleProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
