// The session rules of the route table.
import { Navigate, Outlet, useLocation } from "react-router";
import { useAuth } from "@front/core/session/useAuth";
import { isDesktopShell } from "@front/core/shell/bridge";
import { FullScreenSpinner } from "@front/ui/Spinner";
import { PublicHeader } from "./PublicHeader";

// Inside the desktop window these screens stand alone; reset and verify keep the site header.
const SHELL_BARE_PATHS = ["/signin", "/signup", "/forgot-password"];

/** Sign-in, sign-up and password pages: a signed-in user goes to "/". */
export function PublicOnlyRoute() {
  const { isInitializing, isAuthenticated } = useAuth();
  const { pathname } = useLocation();
  if (isInitializing) return <FullScreenSpinner label="Loading..." />;
  if (isAuthenticated) return <Navigate to="/" replace />;
  const bare = isDesktopShell() && SHELL_BARE_PATHS.includes(pathname.replace(/\/$/, ""));
  return (
    <>
      {!bare && <PublicHeader />}
      <Outlet />
    </>
  );
}

/** Pages open to everyone; the header shows while nobody is signed in. */
export function PublicRoute() {
  return (
    <>
      <PublicHeader />
      <Outlet />
    </>
  );
}

/** Pages that need a session; a signed-out user is sent to `redirectTo`. */
export function RequireSession({ redirectTo }: { redirectTo: "/signin" | "/signup" }) {
  const { isInitializing, isAuthenticated } = useAuth();
  if (isInitializing) return <FullScreenSpinner label="Loading your dashboard..." />;
  if (!isAuthenticated) return <Navigate to={redirectTo} replace />;
  return <Outlet />;
}
