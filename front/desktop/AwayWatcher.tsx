// Tells the shell when to watch for the user going away, and on return asks what to do with the
// time, sending the answer through the service's editing requests (later, when it is offline).
import { lazy, Suspense, useCallback, useEffect, useRef, useState } from "react";
import { useAuth } from "@front/accounts/session/AuthProvider";
import { apiClient } from "@front/core/api/ApiClient";
import { dataCache } from "@front/core/cache/DataCache";
import { NetworkError } from "@front/core/api/errors";
import { useIsOnline } from "@front/core/stores/ConnectivityState";
import { isDesktopShell } from "@front/core/shell/bridge";
import { shellInvoke, shellListen } from "@front/desktop/shellCalls";
import { useActivities } from "@front/catalogue/cache/useActivities";
import { usePomodoro } from "@front/pomodoro/PomodoroProvider";
import { useTimeTracking } from "@front/core/tracking/useTimeTracking";
import { desktopNotify } from "@front/desktop/desktopNotify";
import { type AwayChoice, type AwayEdit, type AwayQuestion, awayEdits, awayQuestion, awayText } from "./awayRules";
import { awaySource } from "./awaySource";
import { clearPendingAwayChoice, loadPendingAwayChoice, savePendingAwayChoice } from "./awayPending";
import { useAwaySettings } from "./awaySettings";

type Asked = { question: Extract<AwayQuestion, { kind: "ask" }>; entryStart: Date };

// Loaded on the first return: most sessions never show it, and the entry bundle has a budget.
const AwayDialog = lazy(() => import("./AwayDialog").then((module) => ({ default: module.AwayDialog })));

const WAITING_TEXT = "The service cannot be reached: your choice waits and is sent when it can.";

function parseAway(payload: unknown): { from: Date; to: Date } | null {
  if (!payload || typeof payload !== "object") return null;
  const { from_ms, to_ms } = payload as Record<string, unknown>;
  if (typeof from_ms !== "number" || typeof to_ms !== "number" || to_ms < from_ms) return null;
  return { from: new Date(from_ms), to: new Date(to_ms) };
}

export function AwayWatcher() {
  const tracking = useTimeTracking();
  const pomodoro = usePomodoro();
  const settings = useAwaySettings();
  const { activities } = useActivities();
  const online = useIsOnline();
  const userId = useAuth().user?.id ?? null;
  const [asked, setAsked] = useState<Asked | null>(null);
  const [pending, setPending] = useState<AwayEdit[] | null>(null);
  const [waiting, setWaiting] = useState<string | null>(null);
  const latest = useRef({ tracking, pomodoro, settings, asked, userId });
  latest.current = { tracking, pomodoro, settings, asked, userId };
  const running = tracking.currentEntry !== null;

  // A choice that waited when the page was last closed asks again, waiting, and is sent below.
  useEffect(() => {
    if (userId === null) return;
    const stored = loadPendingAwayChoice(userId);
    if (!stored) return;
    setAsked({ question: stored.question, entryStart: stored.entryStart });
    setPending(stored.edits);
    setWaiting(WAITING_TEXT);
  }, [userId]);

  // Kept in storage while it waits, so a reload loses nothing.
  const wait = useCallback((edits: AwayEdit[]) => {
    const { asked: question, userId: user } = latest.current;
    if (question && user !== null)
      savePendingAwayChoice({ userId: user, question: question.question, entryStart: question.entryStart, edits });
    setPending(edits);
    setWaiting(WAITING_TEXT);
  }, []);

  useEffect(() => {
    if (!isDesktopShell()) return;
    shellInvoke<{ source: string | null; tray?: boolean }>("configure_away", {
      threshold_seconds: settings.thresholdSeconds,
      active: running,
    })
      .then((answer) => awaySource.set({ idleSource: answer.source, tray: answer.tray === true }))
      .catch(() => awaySource.set({ idleSource: null, tray: false }));
  }, [settings.thresholdSeconds, running]);

  // The D-Bus and Wayland sources are found a moment after start.
  useEffect(
    () =>
      shellListen("away-source", (payload) => {
        const { source, tray } = (payload ?? {}) as { source?: unknown; tray?: unknown };
        if (typeof source === "string") awaySource.set({ idleSource: source, tray: tray === true });
      }),
    [],
  );

  // Marks the page with the moment the user went away while they are, so styles (and tests) can
  // see that the shell noticed.
  useEffect(
    () =>
      shellListen("away-began", (payload) => {
        const since = (payload as { from_ms?: unknown } | null)?.from_ms;
        if (typeof since === "number") document.documentElement.setAttribute("data-away", String(since));
      }),
    [],
  );

  useEffect(
    () =>
      shellListen("away", (payload) => {
        document.documentElement.removeAttribute("data-away");
        const span = parseAway(payload);
        if (!span) return;
        const { tracking: now, pomodoro: timer, settings: chosen } = latest.current;
        const entry = now.currentEntry;
        const question = awayQuestion({
          span,
          running: entry
            ? {
                id: entry.id,
                activityId: entry.activity_id,
                activityName: entry.activity_name,
                start: new Date(entry.start_time),
              }
            : null,
          thresholdMs: chosen.thresholdSeconds * 1000,
          excludedActivityIds: chosen.excludedActivityIds,
          inPomodoroBreak: timer.isActive && timer.phase !== "focus",
        });
        if (question.kind !== "ask" || !entry) return;
        setAsked({ question, entryStart: new Date(entry.start_time) });
        // A hidden window shows the question only when it comes back: say that it waits.
        if (document.visibilityState === "hidden")
          desktopNotify(
            awayText(question),
            `Open Orvella to decide what to do with the time ${entry.activity_name} ran.`,
          );
      }),
    [],
  );

  // Runs the edits in order; what is left after a network failure waits for the connection.
  const send = useCallback(
    async (edits: AwayEdit[]) => {
      const { tracking: now, asked: question, userId: user } = latest.current;
      for (let i = 0; i < edits.length; i++) {
        const edit = edits[i];
        try {
          // What runs now may have been started since (on another device, or before a reload), and
          // after a reload the page may not know yet: the choice stops only the entry it was about.
          if (edit.kind === "stop") {
            const current = await dataCache.read("getCurrentTracking", []);
            if (current && current.id === question?.question.entryId) await now.stopTracking();
          } else if (edit.kind === "end-at")
            await apiClient.adjustBoundary(edit.entryId, "end", edit.at.toISOString(), edit.selectedDate);
          else if (edit.kind === "delete") await now.deleteTimeEntry(edit.entryId);
          else if (edit.kind === "start") await now.startTracking(edit.activityId);
          else await apiClient.createManualEntry(edit.activityId, edit.from.toISOString(), edit.to.toISOString());
        } catch (error) {
          if (error instanceof NetworkError) return wait(edits.slice(i));
          console.error("The away choice failed:", error);
        }
      }
      if (user !== null) clearPendingAwayChoice(user);
      setPending(null);
      setWaiting(null);
      setAsked(null);
      await now.refreshCurrentTracking().catch(() => undefined);
    },
    [wait],
  );

  useEffect(() => {
    if (online && pending) void send(pending);
  }, [online, pending, send]);

  const choose = (choice: AwayChoice) => {
    if (!asked) return;
    const edits = awayEdits(asked.question, choice, asked.entryStart);
    if (edits.length === 0) return setAsked(null);
    if (!online) return wait(edits);
    setWaiting("Saving…");
    void send(edits);
  };

  if (!asked) return null;
  return (
    <Suspense fallback={null}>
      <AwayDialog question={asked.question} activities={activities} waiting={waiting} onChoose={choose} />
    </Suspense>
  );
}
