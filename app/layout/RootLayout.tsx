// The provider chain, outermost first, and the frame around every page.
import { lazy, Suspense, type ReactNode } from "react";
import { Outlet } from "react-router";
import { GoogleProvider } from "@front/accounts/GoogleProvider";
import { ResendVerificationProvider } from "@front/accounts/ResendVerificationProvider";
import { AuthProvider } from "@front/accounts/session/AuthProvider";
import { TimeTrackingProvider } from "@front/tracking/TimeTrackingProvider";
import { ToastProvider } from "@front/ui/toast";
import { DesktopAppShell } from "./DesktopAppShell";
import { DesktopSidebar } from "./DesktopSidebar";
import { DialogProvider } from "./DialogProvider";
import { ErrorBoundary } from "./ErrorBoundary";
import { GlobalErrorHandler } from "./GlobalErrorHandler";
import { PageVisibilityProvider } from "./PageVisibilityProvider";
import { PomodoroOverlay, PomodoroProvider } from "./PomodoroSlot";
import { ThemeProvider } from "./ThemeProvider";
import { WindowThemeSync } from "./WindowThemeSync";

const DesktopPresence = lazy(() => import("@front/desktop/DesktopPresence"));
// Page views and the identity render nothing, so they need not hold up the first paint either.
const AnalyticsSetup = lazy(() => import("./Analytics").then((m) => ({ default: m.AnalyticsSetup })));

export function Providers({ children }: { children: ReactNode }) {
  return (
    <ThemeProvider>
      <GlobalErrorHandler>
        <PageVisibilityProvider>
          <GoogleProvider>
            <AuthProvider>
              <TimeTrackingProvider>
                <PomodoroProvider>
                  <ToastProvider>
                    <ResendVerificationProvider>
                      <DialogProvider>
                        <ErrorBoundary>{children}</ErrorBoundary>
                      </DialogProvider>
                    </ResendVerificationProvider>
                  </ToastProvider>
                </PomodoroProvider>
              </TimeTrackingProvider>
            </AuthProvider>
          </GoogleProvider>
        </PageVisibilityProvider>
      </GlobalErrorHandler>
    </ThemeProvider>
  );
}

/** The root route's element: providers, sidebar, frame with the page, pomodoro overlay. */
export function RootLayout() {
  return (
    <Providers>
      <WindowThemeSync />
      <Suspense fallback={null}>
        <AnalyticsSetup />
        <DesktopPresence />
      </Suspense>
      <DesktopSidebar />
      <DesktopAppShell>
        <Outlet />
      </DesktopAppShell>
      <PomodoroOverlay />
    </Providers>
  );
}
