import { useEffect } from "react";
import { useLocation } from "react-router";
import { analytics, identifyUser } from "@front/core/session/analytics";
import { useAuth } from "@front/core/session/useAuth";

/** Page views and the signed-in identity; renders nothing and calls nothing without a key. */
export function AnalyticsSetup() {
  const location = useLocation();
  const { user, isAuthenticated } = useAuth();

  useEffect(() => {
    analytics()?.capture("$pageview", { $current_url: window.location.href });
  }, [location.pathname, location.search]);

  useEffect(() => {
    if (isAuthenticated && user && analytics()) void identifyUser(user);
  }, [isAuthenticated, user]);

  return null;
}
