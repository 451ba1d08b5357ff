// Carries out the commands a key binding sends to the running shell (`orvella --toggle`) and
// answers the shell with what was done, which the command line prints.
import { useEffect, useRef } from "react";
import { useAuth } from "@front/accounts/session/AuthProvider";
import { errorMessage } from "@front/core/api/errors";
import { dataCache } from "@front/core/cache/DataCache";
import { isDesktopShell } from "@front/core/shell/bridge";
import { type TimeTrackingContextValue, useTimeTracking } from "@front/core/tracking/useTimeTracking";
import { type AppCommandRequest, parseAppCommand, planAppCommand } from "./appCommands";
import { shellInvoke, shellListen } from "./shellCalls";

async function carryOut(
  request: AppCommandRequest,
  signedIn: boolean,
  tracking: TimeTrackingContextValue,
): Promise<{ ok: boolean; message: string }> {
  const [activities, recentIds] = signedIn
    ? await Promise.all([
        dataCache.read("listActivities", []),
        dataCache.read("getRecentActivityIds", []).catch(() => []),
      ])
    : [[], []];
  const entry = tracking.currentEntry;
  const plan = planAppCommand(request, {
    signedIn,
    running: entry ? { activityId: entry.activity_id, name: entry.activity_name } : null,
    activities,
    recentIds,
  });
  if (plan.kind === "stop") await tracking.stopTracking();
  else if (plan.kind === "start") await tracking.startTracking(plan.activityId);
  else if (plan.kind === "switch") await tracking.switchTracking(plan.activityId);
  return { ok: plan.kind !== "refuse", message: plan.message };
}

export function AppCommandListener() {
  const tracking = useTimeTracking();
  const { isAuthenticated } = useAuth();
  const latest = useRef({ tracking, isAuthenticated });
  latest.current = { tracking, isAuthenticated };

  useEffect(() => {
    if (!isDesktopShell()) return;
    return shellListen("app-command", (payload) => {
      const request = parseAppCommand(payload);
      if (!request) return;
      const { tracking: now, isAuthenticated: signedIn } = latest.current;
      void carryOut(request, signedIn, now)
        .catch((error: unknown) => ({ ok: false, message: errorMessage(error) ?? "The command failed" }))
        .then(({ ok, message }) =>
          shellInvoke("answer_app_command", { id: request.id, status: ok ? "ok" : "error", message }),
        )
        .catch(() => undefined);
    });
  }, []);

  return null;
}
