// Adds a finished entry by hand on the selected day; the service takes the time it covers.
import { useEffect, useMemo, useState } from "react";
import type { Activity, TimeEntry } from "@front/core/api/types";
import { errorMessage } from "@front/core/api/errors";
import { ActivitySelector } from "@front/catalogue/selector/ActivitySelector";
import { Button } from "@front/ui/button";
import { cn } from "@front/ui/cn";
import { durationLine, initialTimes, parseTimeOfDay, instantOn } from "./addEntryRules";
import { overlapWarning } from "./editSummary";
import { shortDuration } from "./timeFormats";
import { TimelineDialog } from "./TimelineDialog";

export interface AddEntryDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  day: Date;
  entries: TimeEntry[];
  activities: Activity[];
  onAdd(activityId: number, start: Date, end: Date): Promise<void>;
}

const FIELD =
  "h-9 w-full rounded-md border border-border bg-background px-2 text-sm text-foreground tabular-nums outline-none focus-visible:ring-[3px] focus-visible:ring-primary/40";

export function AddEntryDialog({ open, onOpenChange, day, entries, activities, onAdd }: AddEntryDialogProps) {
  const [activityId, setActivityId] = useState<number | null>(null);
  const [start, setStart] = useState("");
  const [end, setEnd] = useState("");
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const [now, setNow] = useState(() => new Date());

  useEffect(() => {
    if (!open) return;
    const at = new Date();
    const times = initialTimes(at);
    setNow(at);
    setStart(times.start);
    setEnd(times.end);
    setFailure(null);
  }, [open]);

  const line = durationLine(day, start, end, now);
  // Adding takes the time it covers from other entries: said here, before the user confirms.
  const overlap = line.ok ? overlapWarning(entries, line.start.getTime(), line.end.getTime(), now.getTime()) : null;
  // The activity that most likely came before: the latest entry ending at or before the start.
  const contextId = useMemo(() => {
    const from = parseTimeOfDay(start);
    if (from === null) return null;
    const at = instantOn(day, from).getTime();
    const before = entries
      .filter((e) => e.end_time && Date.parse(e.end_time) <= at)
      .sort((a, b) => Date.parse(b.end_time!) - Date.parse(a.end_time!));
    return before[0]?.activity_id ?? null;
  }, [entries, start, day]);

  const edit =
    <T,>(set: (v: T) => void) =>
    (v: T) => {
      set(v);
      setFailure(null);
      setNow(new Date());
    };

  const close = () => {
    setActivityId(null);
    setFailure(null);
    onOpenChange(false);
  };

  const submit = async () => {
    if (activityId === null || !line.ok) return;
    setBusy(true);
    try {
      await onAdd(activityId, line.start, line.end);
      close();
    } catch (error) {
      setFailure(errorMessage(error) ?? "Failed to create entry");
    } finally {
      setBusy(false);
    }
  };

  const longDate = day.toLocaleDateString(undefined, { year: "numeric", month: "long", day: "numeric" });
  return (
    <TimelineDialog
      testId="add-entry-dialog"
      open={open}
      onOpenChange={(next) => (next ? onOpenChange(true) : !busy && close())}
      title="Add Time Entry"
      description={`Manually add a time entry for ${longDate}.`}
      footer={
        <>
          <Button variant="outline" onClick={close} disabled={busy}>
            Cancel
          </Button>
          <Button onClick={submit} disabled={activityId === null || busy || !line.ok}>
            {busy ? "Adding..." : "Add Entry"}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-1.5">
        <label htmlFor="add-entry-activity" className="text-sm font-medium">
          Activity
        </label>
        <ActivitySelector
          id="add-entry-activity"
          activities={activities}
          value={activityId}
          onChange={edit(setActivityId)}
          title="Select activity"
          placeholder="Select activity..."
          trackableOnly
          showNone={false}
          showCheckmarks={false}
          showIcons
          contextActivityId={contextId}
          emptyText="No trackable activities available"
        />
      </div>
      <div className="grid grid-cols-2 gap-3">
        <label className="flex flex-col gap-1.5 text-sm font-medium">
          Start Time
          <input
            type="time"
            step={1}
            className={FIELD}
            value={start}
            onChange={(e) => edit(setStart)(e.target.value)}
          />
        </label>
        <label className="flex flex-col gap-1.5 text-sm font-medium">
          End Time
          <input type="time" step={1} className={FIELD} value={end} onChange={(e) => edit(setEnd)(e.target.value)} />
        </label>
      </div>
      <p
        data-testid="add-entry-duration"
        className={cn("text-sm", line.ok ? "text-muted-foreground" : "text-red-600 dark:text-red-400")}
      >
        Duration: {line.ok ? shortDuration(line.seconds, true) : line.error}
      </p>
      {overlap && (
        <p
          data-testid="add-entry-overlap"
          role="status"
          className="rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-200"
        >
          {overlap}
        </p>
      )}
      {failure && (
        <div
          role="alert"
          className="rounded-md border border-red-300 bg-red-50 p-3 text-sm text-red-800 dark:border-red-800 dark:bg-red-950 dark:text-red-200"
        >
          {failure}
        </div>
      )}
    </TimelineDialog>
  );
}
