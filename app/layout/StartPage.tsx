import { Navigate } from "react-router";
import { useAuth } from "@front/core/session/useAuth";
import { tokenStore } from "@front/core/stores/TokenStore";

/**
 * "/": forwards at once to "/track" when a token is stored, else to "/signin"; once start-up has
 * decided, by the session state. Used on every host: the landing page lives on the public web site.
 */
export function StartPage() {
  const { isInitializing, isAuthenticated } = useAuth();
  if (isInitializing) return <Navigate to={tokenStore.getAccessToken() ? "/track" : "/signin"} replace />;
  return <Navigate to={isAuthenticated ? "/track" : "/signin"} replace />;
}
