// The editable day: entries newest at the top with the gaps between them. Edits show at once, go
// to the service as one request, and the answers and live messages then stand as the truth.
import { Fragment, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { Clock, Loader2, Maximize2, Plus } from "lucide-react";
import { apiClient } from "@front/core/api/ApiClient";
import { errorMessage, isSessionExpiredError } from "@front/core/api/errors";
import { userFacingMessage } from "@front/core/api/messages";
import type { TimeEntry } from "@front/core/api/types";
import { useActivities } from "@front/catalogue/cache/useActivities";
import { useAreas } from "@front/catalogue/cache/useAreas";
import { useIsOnline } from "@front/core/stores/ConnectivityState";
import { localDateString } from "@front/core/time/dates";
import { ActivitySelector } from "@front/catalogue/selector/ActivitySelector";
import { useElapsedClock } from "@front/core/tracking/ElapsedClock";
import { useTimeTracking } from "@front/core/tracking/useTimeTracking";
import { Button } from "@front/ui/button";
import { AddEntryDialog } from "./AddEntryDialog";
import { BoundaryRefusal } from "./BoundaryRefusal";
import {
  dayBounds,
  dayItems,
  displayEntries,
  durationMs,
  blockHeight,
  gapHeight,
  parseLocalDate,
  type DisplayEntry,
} from "./dayItems";
import { DeleteEntryDialog } from "./DeleteEntryDialog";
import { DragHandle } from "./DragHandle";
import { DragMagnifier } from "./DragMagnifier";
import {
  boundaryAtStart,
  boundaryRange,
  dragContext,
  handleOffered,
  neighboursOf,
  placeBoundary,
  sharedHandleOffered,
  sharesBottom,
  sharesTop,
  withBoundaryMoved,
  type DragContext,
  type DragOutcome,
  type Edge,
} from "./dragRules";
import { EntryBlock, type EntryAction } from "./EntryBlock";
import { entryBackground } from "./entryBackground";
import { GapBlock } from "./GapBlock";
import { announce, mountAnnouncer } from "@front/ui/announcer";
import { handleLabel, handleValueText } from "./handleText";
import { scrollAndHighlight } from "./highlight";
import { applyBoundary, applyDelete, applyEntryChange, applySplit } from "./listUpdates";
import { NowLine } from "./NowLine";
import { SnapBurst } from "./SnapBurst";
import { SplitEntryDialog } from "./SplitEntryDialog";
import { dayTotal } from "./timeFormats";
import { useBoundaryDrag } from "./useBoundaryDrag";
import { useDayEntries } from "./useDayEntries";
import { useIsDark } from "./useIsDark";
import { describeChanges, sharedDragHint } from "./editSummary";
import { DragHint } from "./DragConfirm";
import { onEntriesRestored, useUndo } from "@front/ui/undo";
import { timelineEffect } from "@front/core/live/effects";
import "./timeline.css";

export interface DayTimelineProps {
  /** The local calendar day, "yyyy-MM-dd". */
  date: string;
  /** Shown as the tracking page's fullscreen pane: no "Fullscreen" button. */
  fullscreen?: boolean;
  /** The history's day mode offers the way into fullscreen. */
  showFullscreenButton?: boolean;
  /** Lets a page's own "Add Entry" button open the dialog. */
  addEntryOpen?: boolean;
  onAddEntryOpenChange?(open: boolean): void;
  /** An entry to bring into view and flash once the day is shown. */
  highlightEntryId?: number | null;
  onHighlightDone?(): void;
}

const BURST_MS = 1000;
const NOW_WARN_MS = 2000;

export function DayTimeline({
  date,
  fullscreen = false,
  showFullscreenButton = false,
  addEntryOpen,
  onAddEntryOpenChange,
  highlightEntryId = null,
  onHighlightDone,
}: DayTimelineProps) {
  const navigate = useNavigate();
  const online = useIsOnline();
  const dark = useIsDark();
  const { activities, refetchActivities } = useActivities();
  const { areas } = useAreas();
  const tracking = useTimeTracking();
  const { entries, loading, failed, loadedDate, setEntries, reload } = useDayEntries(date);
  const dayDate = useMemo(() => parseLocalDate(date) ?? new Date(), [date]);
  const day = useMemo(() => dayBounds(dayDate), [dayDate]);
  const isToday = date === localDateString();
  const now = useElapsedClock(isToday || entries.some((e) => e.is_active));
  const nowRef = useRef(now);
  nowRef.current = now;

  const shown = useMemo(() => displayEntries(entries, day, now), [entries, day, now]);
  const [burst, setBurst] = useState<{ x: number; y: number; key: number } | null>(null);
  const [ownAddOpen, setOwnAddOpen] = useState(false);
  const addOpen = addEntryOpen ?? ownAddOpen;
  const setAddOpen = (open: boolean) => {
    if (addEntryOpen === undefined) setOwnAddOpen(open);
    onAddEntryOpenChange?.(open);
  };
  const [replacing, setReplacing] = useState<DisplayEntry | null>(null);
  const [splitting, setSplitting] = useState<DisplayEntry | null>(null);
  const [deleting, setDeleting] = useState<TimeEntry | null>(null);
  const stripRef = useRef<HTMLUListElement>(null);
  const sectionRef = useRef<HTMLElement>(null);
  const [refusal, setRefusal] = useState<{ message: string; top: number; date: string } | null>(null);

  const { offerUndo } = useUndo();
  useEffect(
    () =>
      onEntriesRestored((answer) =>
        setEntries((list) => timelineEffect(list, { type: "entries_restored", ...answer }, dayDate)),
      ),
    [setEntries, dayDate],
  );

  const afterEdit = useCallback(
    (withTracking = true) => {
      void refetchActivities(true);
      if (withTracking) tracking.refreshCurrentTracking().catch(() => undefined);
    },
    [refetchActivities, tracking],
  );

  // `y` is where the boundary was let go (viewport pixels); a refusal is shown there.
  const commitBoundary = useCallback(
    (ctx: DragContext, outcome: DragOutcome, y: number, by: "pointer" | "keys") => {
      if (outcome.kind !== "move" || !entries.some((e) => e.id === ctx.entry.id)) return;
      if (outcome.closedGap && by === "pointer") {
        setBurst({ x: window.innerWidth / 2, y, key: Date.now() });
      }
      const boundary = ctx.edge === "top" ? "end" : "start";
      const neighbourId = ctx.shared ? (ctx.edge === "top" ? ctx.around.above?.id : ctx.around.below?.id) : undefined;
      const moved = applyBoundary(entries, { entryId: ctx.entry.id, boundary, time: outcome.time, neighbourId });
      setEntries((list) => applyBoundary(list, { entryId: ctx.entry.id, boundary, time: outcome.time, neighbourId }));
      apiClient
        .adjustBoundary(ctx.entry.id, boundary, new Date(outcome.time).toISOString(), date)
        .then((summary) => offerUndo(summary ?? describeChanges(entries, moved)))
        .catch((error: unknown) => {
          if (isSessionExpiredError(error)) return;
          console.error("adjustBoundary failed; reconciling:", error);
          // The screen moved the boundary before asking; the service's day is the truth again.
          reload();
          const top = y - (sectionRef.current?.getBoundingClientRect().top ?? 0);
          const message = userFacingMessage(error) ?? errorMessage(error) ?? "The boundary could not be moved.";
          setRefusal({ message, top, date });
        })
        .finally(() => afterEdit());
    },
    [entries, setEntries, date, afterEdit, reload, offerUndo],
  );

  useEffect(() => {
    if (!burst) return;
    const timer = setTimeout(() => setBurst(null), BURST_MS);
    return () => clearTimeout(timer);
  }, [burst]);

  // A pointer drag that moves a neighbour's edge waits for the user to agree to it.
  const [pendingDrag, setPendingDrag] = useState<{
    ctx: DragContext;
    outcome: DragOutcome;
    y: number;
    text: string;
  } | null>(null);
  const drag = useBoundaryDrag({
    shown,
    day,
    now: () => Date.now(),
    onStart: () => {
      setRefusal(null);
      setPendingDrag(null);
    },
    onEnd: (ctx, outcome, pointerY) => {
      const text = outcome.kind === "move" ? sharedDragHint(ctx, outcome.time) : null;
      if (text) setPendingDrag({ ctx, outcome, y: pointerY, text });
      else commitBoundary(ctx, outcome, pointerY, "pointer");
    },
  });
  const view = drag.view;
  const drawn = useMemo(() => {
    if (!view) {
      // While the user is asked, the day shows the move they are asked about.
      const asked = pendingDrag?.outcome.kind === "move" ? pendingDrag : null;
      return asked && asked.outcome.kind === "move" ? withBoundaryMoved(shown, asked.ctx, asked.outcome.time) : shown;
    }
    return view.outcome.kind === "move" ? withBoundaryMoved(view.shown, view.ctx, view.outcome.time) : view.shown;
  }, [view, shown, pendingDrag]);
  const items = useMemo(
    () => dayItems(drawn, view ? { entryId: view.ctx.entry.id, edge: view.ctx.edge, shared: view.ctx.shared } : null),
    [drawn, view],
  );
  const draggedTime = view ? (view.outcome.kind === "move" ? view.outcome.time : boundaryAtStart(view.ctx)) : null;
  const warnNow = draggedTime !== null && Math.abs(Date.now() - draggedTime) <= NOW_WARN_MS;

  useEffect(() => void mountAnnouncer(), []);
  const step = (edge: Edge, item: DisplayEntry, seconds: number, handle: HTMLElement) => {
    setRefusal(null);
    const ctx = dragContext(edge, item, neighboursOf(shown, item.id), day);
    const box = handle.getBoundingClientRect();
    const outcome = placeBoundary(ctx, boundaryAtStart(ctx) + seconds * 1000, 0, day, Date.now());
    commitBoundary(ctx, outcome, box.top + box.height / 2, "keys");
    if (outcome.kind !== "move") return;
    announce(handleValueText(ctx, outcome.time));
    // A move that closes a gap turns the handle into the one shared with the neighbour: keep the
    // keyboard on the boundary that was moved.
    requestAnimationFrame(() => {
      if (handle.isConnected) return;
      stripRef.current?.querySelector<HTMLElement>(`[data-slot="drag-handle"][data-time="${outcome.time}"]`)?.focus();
    });
  };

  // Bring the wanted entry into view once the day is shown; forget it when it is not there.
  useEffect(() => {
    if (highlightEntryId === null || loadedDate !== date || loading) return;
    const frame = requestAnimationFrame(() => {
      const element = stripRef.current?.querySelector<HTMLElement>(`[data-entry-id="${highlightEntryId}"]`);
      if (element) scrollAndHighlight(element);
      onHighlightDone?.();
    });
    return () => cancelAnimationFrame(frame);
  }, [highlightEntryId, loadedDate, date, loading, onHighlightDone]);

  const theme = dark ? "dark" : "light";
  const background = useCallback(
    (item: DisplayEntry) => entryBackground(item.entry.activity_id, activities, areas, theme),
    [activities, areas, theme],
  );

  const onAction = (item: DisplayEntry, action: EntryAction) => {
    if (action === "replace") setReplacing(item);
    else if (action === "split") setSplitting(item);
    else setDeleting(item.entry);
  };

  const handleFor = (edge: Edge, item: DisplayEntry, place: "top" | "bottom" | "between") => {
    const ctx = dragContext(edge, item, neighboursOf(drawn, item.id), day);
    const value = boundaryAtStart(ctx);
    const range = boundaryRange(ctx, day, now);
    return (
      <DragHandle
        label={handleLabel(ctx)}
        value={value}
        min={range.min}
        max={range.max}
        valueText={handleValueText(ctx, value)}
        dayStart={day.start}
        place={place}
        disabled={!online}
        active={view?.ctx.entry.id === item.id && view.ctx.edge === edge}
        stage={drag.touch && drag.touch.entryId === item.id && drag.touch.edge === edge ? drag.touch.stage : null}
        onMouseStart={(y) => drag.startMouse(edge, item, y)}
        onTouchStart={(y) => drag.startTouch(edge, item, y)}
        onStep={(seconds, handle) => step(edge, item, seconds, handle)}
      />
    );
  };

  const replaceContext = useMemo(() => {
    if (!replacing) return null;
    const start = Date.parse(replacing.entry.start_time);
    const before = entries
      .filter((e) => e.id !== replacing.id && Date.parse(e.start_time) < start)
      .sort((a, b) => Date.parse(b.start_time) - Date.parse(a.start_time));
    return before[0]?.activity_id ?? null;
  }, [replacing, entries]);

  const replace = async (activityId: number | null) => {
    const item = replacing;
    setReplacing(null);
    if (!item || activityId === null) return;
    try {
      const answer = await apiClient.replaceActivity(item.id, activityId, date);
      setEntries((list) => applyEntryChange(list, answer, item.id));
      afterEdit();
      offerUndo(
        answer.summary ??
          describeChanges(entries, applyEntryChange(entries, answer, item.id), "Activity replaced", answer.entry.id),
      );
    } catch (error) {
      if (!isSessionExpiredError(error)) console.error("Failed to replace activity:", error);
    }
  };

  const split = async (item: DisplayEntry, at: Date, activityId: number) => {
    const answer = await apiClient.splitEntry(item.id, at.toISOString(), activityId, date);
    setEntries((list) => applySplit(list, item.id, answer));
    afterEdit();
    offerUndo(answer.summary ?? "Entry split");
  };

  const add = async (activityId: number, start: Date, end: Date) => {
    const answer = await apiClient.createManualEntry(activityId, start.toISOString(), end.toISOString());
    setEntries((list) => applyEntryChange(list, answer));
    afterEdit();
    const lead = `${answer.entry.activity_name} added`;
    offerUndo(answer.summary ?? describeChanges(entries, applyEntryChange(entries, answer), lead, answer.entry.id));
  };

  const remove = async (entry: TimeEntry) => {
    await tracking.deleteTimeEntry(entry.id);
    setEntries((list) => applyDelete(list, entry.id));
    afterEdit(false);
    offerUndo("Entry deleted");
  };

  const totalMs = shown.reduce((sum, e) => sum + durationMs(e), 0);
  const offlineHint = online ? undefined : "Not available offline";

  let body: React.ReactNode;
  if (loading) {
    body = (
      <div role="status" className="flex flex-col items-center gap-2 py-16 text-sm text-muted-foreground">
        <Loader2 className="size-6 animate-spin" aria-hidden />
        Loading...
      </div>
    );
  } else if (failed) {
    body = <p className="py-16 text-center text-sm text-muted-foreground">Failed to load time entries</p>;
  } else if (shown.length === 0) {
    body = (
      <div className="flex flex-col items-center gap-3 py-16 text-center">
        <Clock className="size-10 text-muted-foreground" aria-hidden />
        <h3 className="text-base font-semibold">No time tracked</h3>
        <p className="text-sm text-muted-foreground">
          No entries for this day. Start tracking or add an entry manually.
        </p>
        <Button onClick={() => setAddOpen(true)} disabled={!online} title={offlineHint}>
          <Plus aria-hidden />
          Add Entry
        </Button>
      </div>
    );
  } else {
    // A shared boundary's handle sits on the top edge of the earlier entry, so that the strip is
    // a plain list of entries and gaps.
    const sharedBelow = new Set(
      items.flatMap((it) => (it.kind === "boundary" && sharedHandleOffered(it.upper, it.lower) ? [it.lower.id] : [])),
    );
    body = (
      // role="list" because WebKit drops the list role of a list drawn without bullets.
      <ul ref={stripRef} role="list" data-slot="timeline-strip" aria-label="Time entries" className="flex flex-col">
        {items.map((it) => {
          if (it.kind === "gap") {
            const ms = it.end - it.start;
            return (
              <GapBlock
                key={`gap-${it.below.id}`}
                seconds={Math.floor(ms / 1000)}
                height={gapHeight(ms, it.closing && view !== null)}
                closing={it.closing && view !== null}
              />
            );
          }
          if (it.kind === "boundary") return null;
          const item = it.item;
          const around = neighboursOf(drawn, item.id);
          const top = sharesTop(item, around);
          const bottom = sharesBottom(item, around);
          return (
            <Fragment key={item.id}>
              <EntryBlock
                item={item}
                height={blockHeight(durationMs(item))}
                background={background(item)}
                sharedTop={top}
                sharedBottom={bottom}
                offline={!online}
                onAction={(action) => onAction(item, action)}
                handles={{
                  top: sharedBelow.has(item.id)
                    ? handleFor("top", item, "between")
                    : !top && handleOffered("top", item, around, day)
                      ? handleFor("top", item, "top")
                      : null,
                  bottom:
                    !bottom && handleOffered("bottom", item, around, day) ? handleFor("bottom", item, "bottom") : null,
                }}
              />
            </Fragment>
          );
        })}
      </ul>
    );
  }

  return (
    <section
      ref={sectionRef}
      data-slot="day-timeline"
      data-date={date}
      aria-label="Day timeline"
      className="relative flex flex-col gap-2"
    >
      <div className="flex items-center justify-between gap-3">
        <div>
          <div className="text-xs font-medium text-muted-foreground uppercase">Total tracked</div>
          <div data-testid="timeline-total" className="text-xl font-semibold tabular-nums">
            {dayTotal(totalMs)}
          </div>
        </div>
        {showFullscreenButton && !fullscreen && (
          <Button variant="outline" size="sm" onClick={() => navigate("/track?fullscreen=history")}>
            <Maximize2 aria-hidden />
            Fullscreen
          </Button>
        )}
      </div>
      {isToday && !loading && <NowLine now={now} warn={warnNow} />}
      {body}
      {view && stripRef.current && (
        <DragMagnifier
          ctx={view.ctx}
          shown={drawn}
          pointerY={view.pointerY}
          stripLeft={stripRef.current.getBoundingClientRect().left}
          background={background}
        />
      )}
      {view && view.outcome.kind === "move" && sharedDragHint(view.ctx, view.outcome.time) && (
        <DragHint text={sharedDragHint(view.ctx, view.outcome.time)!} top={view.pointerY} />
      )}
      {pendingDrag && !view && (
        <DragHint
          text={pendingDrag.text}
          top={pendingDrag.y}
          onConfirm={() => {
            setPendingDrag(null);
            commitBoundary(pendingDrag.ctx, pendingDrag.outcome, pendingDrag.y, "pointer");
          }}
          onCancel={() => setPendingDrag(null)}
        />
      )}
      {burst && <SnapBurst key={burst.key} x={burst.x} y={burst.y} />}
      {refusal?.date === date && (
        <BoundaryRefusal message={refusal.message} top={refusal.top} onDismiss={() => setRefusal(null)} />
      )}
      {replacing && (
        <ActivitySelector
          anchor="center"
          open
          onOpenChange={(open) => !open && setReplacing(null)}
          activities={activities}
          value={null}
          onChange={(id) => void replace(id)}
          title={replacing.entry.activity_name ? `Replace "${replacing.entry.activity_name}"` : "Replace activity"}
          trackableOnly
          showNone={false}
          showIcons
          excludedId={replacing.entry.activity_id}
          contextActivityId={replaceContext}
          emptyText="No other trackable activities available"
        />
      )}
      <SplitEntryDialog item={splitting} activities={activities} onClose={() => setSplitting(null)} onSplit={split} />
      <AddEntryDialog
        open={addOpen}
        onOpenChange={setAddOpen}
        day={dayDate}
        entries={entries}
        activities={activities}
        onAdd={add}
      />
      <DeleteEntryDialog entry={deleting} onClose={() => setDeleting(null)} onDelete={remove} />
    </section>
  );
}

export default DayTimeline;
