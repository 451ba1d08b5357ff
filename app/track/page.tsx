// The tracking page until the tiles board lands: the running entry, the offline status line and
// a plain list of trackable activities that start, switch or stop on a tap.
import { Square } from "lucide-react";
import { useActivities } from "@front/core/cache/useActivities";
import { OfflineStatusLine } from "@front/core/offline/OfflineNotice";
import { RunningTime } from "@front/tracking/RunningTime";
import { toggleActivity, useTimeTracking } from "@front/tracking/TimeTrackingProvider";
import { Button } from "@front/ui/button";
import { cn } from "@front/ui/cn";

export default function TrackPage() {
  const tracking = useTimeTracking();
  const { activities, loadingActivities } = useActivities();
  const { currentEntry } = tracking;
  const trackable = activities.filter((a) => a.trackable);

  return (
    <main className="mx-auto flex max-w-2xl flex-col gap-4 p-6">
      <h1 className="text-2xl font-semibold">Track</h1>
      <OfflineStatusLine />
      <section data-slot="current-entry" className="rounded-xl border border-border bg-card p-4">
        {currentEntry ? (
          <div className="flex items-center justify-between gap-4">
            <div>
              <p className="text-sm text-muted-foreground">Tracking</p>
              <p className="text-lg font-medium">
                {currentEntry.activity_icon && !currentEntry.activity_icon.startsWith("icon:") ? `${currentEntry.activity_icon} ` : ""}
                {currentEntry.activity_name}
              </p>
            </div>
            <div className="flex items-center gap-3">
              <RunningTime entry={currentEntry} />
              <Button variant="destructive" size="icon" aria-label="Stop" onClick={() => void tracking.stopTracking().catch((e) => console.error("Failed to update tracking:", e))}>
                <Square />
              </Button>
            </div>
          </div>
        ) : (
          <p className="text-sm text-muted-foreground">{tracking.isLoading ? "Loading..." : "Nothing is running."}</p>
        )}
        {tracking.error && <p className="mt-2 text-sm text-red-600">{tracking.error}</p>}
      </section>
      <ul className="flex flex-col gap-2" aria-label="Activities">
        {trackable.map((activity) => {
          const running = currentEntry?.activity_id === activity.id;
          return (
            <li key={activity.id}>
              <button
                type="button"
                aria-pressed={running}
                onClick={() => void toggleActivity(tracking, activity)}
                className={cn(
                  "flex w-full items-center justify-between rounded-lg border border-border bg-card px-4 py-3 text-left hover:bg-muted",
                  running && "border-primary ring-2 ring-primary/30",
                )}
              >
                <span>{activity.name}</span>
                {running && <span className="text-xs font-medium text-primary">Running</span>}
              </button>
            </li>
          );
        })}
        {!loadingActivities && trackable.length === 0 && (
          <li className="text-sm text-muted-foreground">No activities yet. Add some under Settings → Activities.</li>
        )}
      </ul>
    </main>
  );
}
