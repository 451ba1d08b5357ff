// The card that suggests the pomodoro timer to someone who tracks often and has not switched it on.
import { useEffect, useState } from "react";
import { Link } from "react-router";
import { X } from "lucide-react";
import { apiClient } from "@front/core/api/ApiClient";
import { useAuth } from "@front/core/session/useAuth";
import { useIsOnline } from "@front/core/stores/ConnectivityState";
import { readTrackingCount } from "@front/core/tracking/nudgeCounter";

export const NUDGE_THRESHOLD = 5;

export function PomodoroNudge() {
  const { user, updateUser } = useAuth();
  const online = useIsOnline();
  const userId = user?.id ?? null;
  const enabled = user?.pomodoro_enabled === true;
  const dismissed = user?.pomodoro_nudge_dismissed === true;
  // Read when the card appears and when the user or the two flags change; later increments wait.
  const [count, setCount] = useState(() => readTrackingCount(userId));
  useEffect(() => setCount(readTrackingCount(userId)), [userId, enabled, dismissed]);

  if (!user || enabled || dismissed || count < NUDGE_THRESHOLD) return null;

  const dismiss = async () => {
    try {
      updateUser(await apiClient.updateProfile({ pomodoro_nudge_dismissed: true }));
    } catch (error) {
      console.error("Failed to dismiss Pomodoro nudge:", error);
    }
  };

  return (
    <section
      aria-label="Pomodoro suggestion"
      data-slot="pomodoro-nudge"
      className="relative rounded-xl border-2 border-orange-400 bg-card p-4 pr-12 text-card-foreground dark:border-orange-500"
    >
      <h2 className="text-sm font-semibold">Try the Pomodoro timer</h2>
      <p className="mt-1 text-sm text-muted-foreground">
        Work in focused sessions with short breaks. You can enable it any time from{" "}
        <Link
          to="/settings/pomodoro"
          className="font-medium text-orange-700 underline underline-offset-2 dark:text-orange-400"
        >
          Settings → Pomodoro
        </Link>
        .
      </p>
      <button
        type="button"
        aria-label="Dismiss"
        title={online ? "Dismiss" : "Not available offline"}
        disabled={!online}
        onClick={() => void dismiss()}
        className="absolute top-3 right-3 rounded-md p-1 text-muted-foreground outline-none hover:bg-muted focus-visible:ring-[3px] focus-visible:ring-primary/40 disabled:opacity-50"
      >
        <X className="size-4" aria-hidden />
      </button>
    </section>
  );
}
