// Creates the session store for the page, starts its restore and follows session expiry.
import { useEffect, useState, type ReactNode } from "react";
import { SessionStore } from "@front/core/session/SessionStore";
import { SessionContext } from "@front/core/session/useAuth";

export { authNavigation, type AuthState, type SignupInput } from "@front/core/session/SessionStore";
export { useAuth, type AuthContextValue } from "@front/core/session/useAuth";

export function AuthProvider({ children }: { children: ReactNode }) {
  const [store] = useState(() => new SessionStore());

  useEffect(() => {
    void store.start();
  }, [store]);
  useEffect(() => store.followExpiry(), [store]);

  return <SessionContext.Provider value={store}>{children}</SessionContext.Provider>;
}
