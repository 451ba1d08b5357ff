// Where the pomodoro provider, its overlay and its sidebar button plug into the frame. The overlay's
// screens load as a chunk of their own, fetched ahead as soon as the profile turns pomodoro on, so
// the first page stays small and a phase end never waits for the network.
import { lazy, Suspense, useEffect } from "react";
import { useAuth } from "@front/core/session/useAuth";
import { overlayVisible } from "@front/pomodoro/display";
import { PomodoroProvider, usePomodoro } from "@front/pomodoro/PomodoroProvider";
import { PomodoroSidebarButton as SidebarButton } from "@front/pomodoro/PomodoroSidebarButton";

export { PomodoroProvider };

const loadTimer = () => import("@front/pomodoro/PomodoroTimer").then((m) => ({ default: m.PomodoroTimer }));
const PomodoroTimer = lazy(loadTimer);

/** The pomodoro timer overlay, above every page. */
export function PomodoroOverlay() {
  const { user } = useAuth();
  const p = usePomodoro();
  const enabled = Boolean(user?.pomodoro_enabled) || p.isActive;
  useEffect(() => {
    if (enabled) void loadTimer().catch(() => {});
  }, [enabled]);
  if (!overlayVisible(Boolean(user), p)) return null;
  return (
    <Suspense fallback={null}>
      <PomodoroTimer />
    </Suspense>
  );
}

/** The sidebar's pomodoro button, shown when the profile turns pomodoro on. */
export function PomodoroSidebarButton({ className }: { className?: string }) {
  return <SidebarButton className={className} />;
}
