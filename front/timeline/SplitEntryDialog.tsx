// Splits an entry in two at a chosen second; the second part gets another activity.
import { useEffect, useState } from "react";
import type { Activity } from "@front/core/api/types";
import { ActivityIcon } from "@front/catalogue/icons/ActivityIcon";
import { ActivitySelector } from "@front/catalogue/selector/ActivitySelector";
import { Button } from "@front/ui/button";
import { cn } from "@front/ui/cn";
import { haptic } from "@front/ui/haptics";
import type { DisplayEntry } from "./dayItems";
import { reservedPercent, splitSlider, splitSpan, splitTicks, thumbPercent, wholeSeconds } from "./splitRules";
import { clockTime, shortDuration } from "./timeFormats";
import { TimelineDialog } from "./TimelineDialog";

export interface SplitEntryDialogProps {
  item: DisplayEntry | null;
  activities: Activity[];
  onClose(): void;
  onSplit(item: DisplayEntry, splitTime: Date, activityId: number): Promise<void>;
}

export function SplitEntryDialog({ item, activities, onClose, onSplit }: SplitEntryDialogProps) {
  const [span, setSpan] = useState<[number, number]>([0, 0]);
  const [offset, setOffset] = useState(1);
  const [activityId, setActivityId] = useState<number | null>(null);
  const [busy, setBusy] = useState(false);

  // The running entry is measured when the dialog opens; it keeps that length while open.
  useEffect(() => {
    if (!item) return;
    const next = splitSpan(item);
    setSpan(next);
    setOffset(splitSlider(wholeSeconds(...next))?.initial ?? 1);
    setActivityId(null);
  }, [item]);

  const n = wholeSeconds(...span);
  const slider = splitSlider(n);
  if (!item || !slider) return null;
  const reserved = reservedPercent(n);
  const thumb = thumbPercent(n, offset);
  const splitAt = span[0] + offset * 1000;

  const submit = async () => {
    if (activityId === null) return;
    setBusy(true);
    try {
      await onSplit(item, new Date(splitAt), activityId);
      onClose();
    } catch (error) {
      console.error("Failed to split entry:", error);
    } finally {
      setBusy(false);
    }
  };

  return (
    <TimelineDialog
      testId="split-entry-dialog"
      open
      onOpenChange={(open) => !open && !busy && onClose()}
      title="Split Time Entry"
      description={`Split "${item.entry.activity_name}" into two separate entries.`}
      footer={
        <>
          <Button variant="outline" onClick={onClose} disabled={busy}>
            Cancel
          </Button>
          <Button onClick={submit} disabled={activityId === null || busy}>
            {busy ? "Splitting..." : "Split Entry"}
          </Button>
        </>
      }
    >
      <div className="flex justify-between text-sm tabular-nums">
        <span>{clockTime(span[0])}</span>
        <span>{clockTime(span[1])}</span>
      </div>
      <div className="relative mt-6 h-8">
        <div className="absolute inset-y-2 right-0 left-0 overflow-hidden rounded-full bg-muted">
          <div className="absolute inset-y-0 left-0 bg-blue-200 dark:bg-blue-900" style={{ width: `${reserved}%` }} />
          <div className="absolute inset-y-0 right-0 bg-blue-200 dark:bg-blue-900" style={{ width: `${reserved}%` }} />
        </div>
        {splitTicks(n).map((tick, i) => (
          <span
            key={i}
            aria-hidden
            className={cn(
              "absolute top-0 w-px -translate-x-1/2",
              tick.accent ? "h-8 bg-foreground" : "top-2 h-4 bg-muted-foreground/50",
            )}
            style={{ left: `${tick.percent}%` }}
          />
        ))}
        <span
          aria-hidden
          className="absolute -top-6 -translate-x-1/2 rounded bg-foreground px-1.5 text-xs text-background tabular-nums"
          style={{ left: `clamp(2rem, ${thumb}%, calc(100% - 2rem))` }}
        >
          {clockTime(splitAt)}
        </span>
        <input
          type="range"
          aria-label="Split time"
          aria-valuetext={clockTime(splitAt, true)}
          min={slider.min}
          max={slider.max}
          step={1}
          value={offset}
          disabled={slider.disabled}
          onChange={(e) => {
            setOffset(Number(e.target.value));
            haptic("light");
          }}
          className="peer absolute top-0 z-10 h-8 cursor-pointer opacity-0 disabled:cursor-not-allowed"
          style={{ left: `${reserved}%`, width: `${100 - 2 * reserved}%` }}
        />
        <span
          aria-hidden
          className="pointer-events-none absolute top-1 size-6 -translate-x-1/2 rounded-full border-2 border-white bg-blue-600 shadow peer-focus-visible:ring-[3px] peer-focus-visible:ring-primary/60"
          style={{ left: `${thumb}%` }}
        />
      </div>
      <div className="flex flex-col gap-3 text-sm">
        <div className="flex items-center justify-between gap-2">
          <span className="flex min-w-0 items-center gap-2">
            <ActivityIcon icon={item.entry.activity_icon} color={item.entry.activity_icon_color} place="selector" />
            <span className="truncate">{item.entry.activity_name}</span>
          </span>
          <span data-testid="split-first-duration" className="font-mono tabular-nums">
            {shortDuration(offset, true)}
          </span>
        </div>
        <div className="flex items-center justify-between gap-2">
          <ActivitySelector
            activities={activities}
            value={activityId}
            onChange={(id) => setActivityId(id)}
            title="Split into activity"
            placeholder="Select..."
            trackableOnly
            showNone={false}
            showCheckmarks={false}
            showIcons
            excludedId={item.entry.activity_id}
            emptyText="No trackable activities available"
            className="min-w-0 flex-1"
          />
          <span data-testid="split-second-duration" className="font-mono tabular-nums">
            {shortDuration(n - offset, true)}
          </span>
        </div>
      </div>
    </TimelineDialog>
  );
}
