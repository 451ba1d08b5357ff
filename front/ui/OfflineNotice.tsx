import { useEffect, useState } from "react";
import { Link } from "react-router";
import { CloudOff, Loader2 } from "lucide-react";
import { Button } from "./button";
import { cn } from "./cn";
import { useIsOnline } from "@front/core/stores/ConnectivityState";
import { offlineStatusLine, SYNCED_NOTICE_MS, type StatusTone } from "@front/core/offline/offlineTexts";
import { useSyncStatus } from "@front/core/offline/SyncStatus";

const TONES: Record<StatusTone, string> = {
  amber: "border-amber-300 bg-amber-50 text-amber-900 dark:border-amber-700 dark:bg-amber-950 dark:text-amber-200",
  blue: "border-blue-300 bg-blue-50 text-blue-900 dark:border-blue-700 dark:bg-blue-950 dark:text-blue-200",
  green:
    "border-emerald-300 bg-emerald-50 text-emerald-900 dark:border-emerald-700 dark:bg-emerald-950 dark:text-emerald-200",
};

/** The status line above the activity list on the tracking page. */
export function OfflineStatusLine({ className }: { className?: string }) {
  const online = useIsOnline();
  const status = useSyncStatus();
  const [now, setNow] = useState(() => Date.now());

  // Re-render once the "Synced" notice has had its four seconds.
  useEffect(() => {
    setNow(Date.now());
    if (!status.lastSyncedAt) return;
    const remaining = status.lastSyncedAt + SYNCED_NOTICE_MS - Date.now();
    if (remaining <= 0) return;
    const timer = setTimeout(() => setNow(Date.now()), remaining + 10);
    return () => clearTimeout(timer);
  }, [status.lastSyncedAt, status.syncing, online]);

  const line = offlineStatusLine(online, status, now);
  if (!line) return null;
  return (
    <div
      role="status"
      data-slot="offline-status"
      className={cn("flex items-center gap-2 rounded-md border px-3 py-2 text-sm", TONES[line.tone], className)}
    >
      {line.spinning && <Loader2 className="size-4 animate-spin" aria-hidden />}
      <span>{line.text}</span>
    </div>
  );
}

export type OfflineFeature =
  "History" | "Statistics" | "The daily view" | "The weekly view" | "The monthly view" | "Pomodoro settings";

/** Shown instead of a screen that needs the service while not online. */
export function OfflineNotice({ feature }: { feature: OfflineFeature }) {
  return (
    <div data-slot="offline-notice" className="mx-auto flex max-w-md flex-col items-center gap-4 p-8 text-center">
      <CloudOff className="size-10 text-muted-foreground" aria-hidden />
      <h2 className="text-lg font-semibold">{feature} isn’t available offline</h2>
      <p className="text-sm text-muted-foreground">
        This needs a connection to your account. It’ll be back as soon as you’re online again — your time tracking keeps
        working in the meantime.
      </p>
      <Button asChild>
        <Link to="/track">Go to tracking</Link>
      </Button>
    </div>
  );
}

/** Renders the page, or the offline notice while the service cannot be reached. */
export function OnlineOnly({ feature, children }: { feature: OfflineFeature; children: React.ReactNode }) {
  const online = useIsOnline();
  return online ? <>{children}</> : <OfflineNotice feature={feature} />;
}
