// Keeps the shell's tray menu in step with the tracking: what runs (also when another device
// changed it) and the likely and recent activities to switch to.
import { useEffect } from "react";
import { useAuth } from "@front/accounts/session/AuthProvider";
import { dataCache } from "@front/core/cache/DataCache";
import { isDesktopShell } from "@front/core/shell/bridge";
import { useActivities } from "@front/catalogue/cache/useActivities";
import { useTimeTracking } from "@front/core/tracking/useTimeTracking";
import { shellInvoke } from "./shellCalls";
import { trayChoices } from "./trayChoices";

export function TrayPublisher() {
  const { isAuthenticated } = useAuth();
  const { currentEntry } = useTimeTracking();
  const { activities } = useActivities();
  const runningId = currentEntry?.activity_id ?? null;
  const runningName = currentEntry?.activity_name ?? "";
  const startTime = currentEntry?.start_time ?? null;

  useEffect(() => {
    if (!isDesktopShell()) return;
    if (!isAuthenticated) {
      void shellInvoke("set_tray", { signed_in: false, running: null, choices: [] }).catch(() => undefined);
      return;
    }
    let live = true;
    const ids = (request: Promise<number[]>) => request.catch(() => [] as number[]);
    void Promise.all([
      ids(dataCache.read("getRecentActivityIds", [])),
      ids(dataCache.read("getAroundNowActivityIds", [])),
      runningId !== null ? ids(dataCache.read("getNextActivityIds", [runningId])) : Promise.resolve([] as number[]),
    ]).then(([recent, aroundNow, next]) => {
      if (!live) return;
      const choices = trayChoices(activities, { recent, aroundNow, next }, runningId).map((a) => a.name);
      const running = startTime ? { name: runningName, start_ms: Date.parse(startTime) } : null;
      void shellInvoke("set_tray", { signed_in: true, running, choices }).catch(() => undefined);
    });
    return () => {
      live = false;
    };
  }, [isAuthenticated, activities, runningId, runningName, startTime]);

  return null;
}
