// The bar above a period's figures: kind picker, previous / next, the period's header and a way
// back to the current period. Custom ranges bring their own start and end controls.
import type { ReactNode } from "react";
import { ChevronLeft, ChevronRight, Maximize2 } from "lucide-react";
import { Button } from "@front/ui/button";
import {
  isCurrentPeriod,
  periodBounds,
  periodHeader,
  PERIOD_KIND_INFO,
  stepPeriod,
  type PeriodKind,
} from "@front/statistics/periods";

export interface PeriodNavigatorProps {
  kind: PeriodKind;
  date: Date;
  weekStartDay: number;
  onDateChange(date: Date): void;
  /** The kinds offered in the picker; the picker is hidden without `onKindChange` or with `hideKindPicker`. */
  kinds?: readonly PeriodKind[];
  onKindChange?(kind: PeriodKind): void;
  hideKindPicker?: boolean;
  /** The caller's start and end controls, shown for "custom". */
  customControls?: ReactNode;
  onFullscreen?(): void;
  children?: ReactNode;
  /** "Today" for tests that fix the clock. */
  today?: Date;
}

export function PeriodNavigator({
  kind,
  date,
  weekStartDay,
  onDateChange,
  kinds,
  onKindChange,
  hideKindPicker,
  customControls,
  onFullscreen,
  children,
  today = new Date(),
}: PeriodNavigatorProps) {
  const info = PERIOD_KIND_INFO[kind];
  const current = isCurrentPeriod(kind, date, weekStartDay, today);
  const label = info.label.toLowerCase();
  return (
    <div
      data-testid="period-navigator"
      className="mb-6 flex flex-wrap items-center gap-3 rounded-lg border border-border bg-card p-3"
    >
      {!hideKindPicker && onKindChange && kinds && kinds.length > 1 ? (
        <select
          aria-label="Period"
          data-testid="period-kind"
          value={kind}
          onChange={(e) => onKindChange(e.target.value as PeriodKind)}
          className="h-9 rounded-md border border-border bg-background px-2 text-sm outline-none focus-visible:ring-[3px] focus-visible:ring-primary/40"
        >
          {kinds.map((k) => (
            <option key={k} value={k}>
              {PERIOD_KIND_INFO[k].label}
            </option>
          ))}
        </select>
      ) : null}

      {kind === "custom" ? (
        <div className="flex flex-wrap items-center gap-2">{customControls}</div>
      ) : (
        <div className="flex flex-1 items-center justify-center gap-2">
          <Button
            variant="ghost"
            size="icon-sm"
            aria-label={`Previous ${label}`}
            data-testid="period-previous"
            onClick={() => onDateChange(stepPeriod(kind, date, -1))}
          >
            <ChevronLeft />
          </Button>
          <PeriodHeaderText kind={kind} date={date} weekStartDay={weekStartDay} current={current} />
          <Button
            variant="ghost"
            size="icon-sm"
            aria-label={`Next ${label}`}
            data-testid="period-next"
            disabled={current}
            onClick={() => onDateChange(stepPeriod(kind, date, 1))}
          >
            <ChevronRight />
          </Button>
        </div>
      )}

      {!current && info.backToCurrent ? (
        <Button variant="outline" size="sm" data-testid="period-current" onClick={() => onDateChange(today)}>
          {info.backToCurrent}
        </Button>
      ) : null}
      {onFullscreen ? (
        <Button variant="ghost" size="sm" onClick={onFullscreen}>
          <Maximize2 /> Fullscreen
        </Button>
      ) : null}
      {children}
    </div>
  );
}

function PeriodHeaderText({
  kind,
  date,
  weekStartDay,
  current,
}: {
  kind: Exclude<PeriodKind, "custom">;
  date: Date;
  weekStartDay: number;
  current: boolean;
}) {
  const bounds = periodBounds(kind, date, weekStartDay)!;
  const header = periodHeader(kind, bounds, current);
  if (kind === "day") {
    return (
      <div data-testid="period-header" className="min-w-40 text-center">
        <div className="text-xs font-medium uppercase text-muted-foreground">{header.label}</div>
        <div className="font-semibold">{header.text}</div>
      </div>
    );
  }
  return (
    <div data-testid="period-header" className="min-w-40 text-center font-semibold">
      {header.label ? <span className="mr-2 text-muted-foreground">{header.label}</span> : null}
      {header.text}
    </div>
  );
}
