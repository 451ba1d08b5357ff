// The provider chain, outermost first, and the frame around every page.
import type { ReactNode } from "react";
import { Outlet } from "react-router";
import { GoogleProvider } from "@front/accounts/GoogleProvider";
import { ResendVerificationProvider } from "@front/accounts/ResendVerificationProvider";
import { AuthProvider } from "@front/accounts/session/AuthProvider";
import { AppCommandListener } from "@front/desktop/AppCommandListener";
import { TrayPublisher } from "@front/desktop/TrayPublisher";
import { PhaseEndNotifier } from "@front/desktop/PhaseEndNotifier";
import { KeyBinder } from "@front/desktop/KeyBinder";
import { AwayWatcher } from "@front/desktop/AwayWatcher";
import { TimeTrackingProvider } from "@front/tracking/TimeTrackingProvider";
import { ToastProvider } from "@front/ui/toast";
import { AnalyticsSetup } from "./Analytics";
import { DesktopAppShell } from "./DesktopAppShell";
import { DesktopSidebar } from "./DesktopSidebar";
import { DialogProvider } from "./DialogProvider";
import { ErrorBoundary } from "./ErrorBoundary";
import { GlobalErrorHandler } from "./GlobalErrorHandler";
import { PageVisibilityProvider } from "./PageVisibilityProvider";
import { PomodoroOverlay, PomodoroProvider } from "./PomodoroSlot";
import { ThemeProvider } from "./ThemeProvider";
import { WindowThemeSync } from "./WindowThemeSync";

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
      <AnalyticsSetup />
      <WindowThemeSync />
      <AppCommandListener />
      <AwayWatcher />
      <TrayPublisher />
      <PhaseEndNotifier />
      <KeyBinder />
      <DesktopSidebar />
      <DesktopAppShell>
        <Outlet />
      </DesktopAppShell>
      <PomodoroOverlay />
    </Providers>
  );
}
