// The rows and sections the week, month and year lists are made of.
import type { ReactNode } from "react";
import { ArrowRight, Clock } from "lucide-react";
import type { TimeEntry } from "@front/core/api/types";
import { ActivityIcon } from "@front/catalogue/icons/ActivityIcon";
import { parseIconValue } from "@front/catalogue/icons/iconValue";
import { Button } from "@front/ui/button";
import { cn } from "@front/ui/cn";
import { SegmentedControl } from "@front/statistics/navigator/SegmentedControl";
import {
  GROUP_MODE_LABELS,
  type GroupMode,
  formatFractionalMinutes,
  formatSecondsDuration,
  formatTimeOfDay,
  GROUP_FALLBACK_ICON_COLOR,
  type ActivityGroup,
} from "@front/statistics/periods";

/** The activity's icon as the lists draw it; without one, a dot in the entry's colour. */
export function RowIcon({ icon, color }: { icon: string | null; color: string | null }) {
  if (parseIconValue(icon).kind === "none") {
    return (
      <span
        aria-hidden
        className="inline-block size-2 shrink-0 rounded-full"
        style={{ background: color || GROUP_FALLBACK_ICON_COLOR }}
      />
    );
  }
  return (
    <ActivityIcon icon={icon} color={color || GROUP_FALLBACK_ICON_COLOR} place="list" size={16} className="shrink-0" />
  );
}

export function EntryRow({ entry, seconds, onOpen }: { entry: TimeEntry; seconds: number; onOpen(): void }) {
  const start = formatTimeOfDay(new Date(entry.today_start_time ?? entry.start_time));
  const end = entry.is_active ? "now" : entry.end_time ? formatTimeOfDay(new Date(entry.end_time)) : "—";
  return (
    <li data-slot="history-entry" data-entry-id={entry.id} className="flex items-center gap-3 py-1.5 text-sm">
      <RowIcon icon={entry.activity_icon} color={entry.activity_icon_color} />
      <span className={cn("min-w-0 flex-1 truncate", entry.is_active && "font-medium")}>{entry.activity_name}</span>
      <span className="text-muted-foreground tabular-nums">
        {start} – {end}
      </span>
      <span className="flex w-24 items-center justify-end gap-1 font-mono tabular-nums">
        {entry.is_active && <Clock role="img" className="size-3 animate-pulse text-red-500" aria-label="Running" />}
        {formatSecondsDuration(seconds)}
      </span>
      <Button variant="ghost" size="icon-sm" title="Edit in day view" aria-label="Edit in day view" onClick={onOpen}>
        <ArrowRight />
      </Button>
    </li>
  );
}

export function GroupRow({ group }: { group: ActivityGroup }) {
  return (
    <li
      data-slot="history-group"
      data-activity-id={group.activityId}
      className="flex items-center gap-3 py-1.5 text-sm"
    >
      <RowIcon icon={group.activityIcon} color={group.activityIconColor} />
      <span className={cn("min-w-0 flex-1 truncate", group.isActive && "font-medium")}>{group.activityName}</span>
      {group.count > 1 && <span className="text-muted-foreground tabular-nums">×{group.count}</span>}
      <span className="w-24 text-right font-mono tabular-nums">{formatSecondsDuration(group.totalSec)}</span>
    </li>
  );
}

export function ItemRow({
  name,
  icon,
  color,
  minutes,
}: {
  name: string;
  icon: string | null;
  color: string | null;
  minutes: number;
}) {
  return (
    <li data-slot="history-item" className="flex items-center gap-3 py-1.5 text-sm">
      {parseIconValue(icon).kind === "none" ? (
        <span aria-hidden className="inline-block size-4 shrink-0" />
      ) : (
        <ActivityIcon
          icon={icon}
          color={color || GROUP_FALLBACK_ICON_COLOR}
          place="list"
          size={16}
          className="shrink-0"
        />
      )}
      <span className="min-w-0 flex-1 truncate">{name}</span>
      <span className="font-mono tabular-nums">{formatFractionalMinutes(minutes)}</span>
    </li>
  );
}

export interface SectionProps {
  heading: string;
  badge?: string | null;
  total: string;
  action?: { title: string; onClick(): void } | null;
  children: ReactNode;
  testId?: string;
}

export function Section({ heading, badge, total, action, children, testId }: SectionProps) {
  return (
    <section
      data-testid={testId}
      data-slot="history-section"
      className="rounded-lg border border-border bg-card px-4 py-2"
    >
      <header className="flex items-center gap-2 border-b border-border py-1.5">
        <h3 className="text-sm font-semibold">{heading}</h3>
        {badge && (
          <span className="rounded-full bg-blue-100 px-2 text-xs font-medium text-blue-800 dark:bg-blue-900 dark:text-blue-100">
            {badge}
          </span>
        )}
        <span className="ml-auto font-mono text-sm tabular-nums">{total}</span>
        {action && (
          <Button
            variant="ghost"
            size="icon-sm"
            title={action.title}
            aria-label={action.title}
            onClick={action.onClick}
          >
            <ArrowRight />
          </Button>
        )}
      </header>
      {children}
    </section>
  );
}

/** A section's body: loading, empty, or its rows. */
export function Rows({
  loading,
  empty,
  emptyText,
  children,
}: {
  loading: boolean;
  empty: boolean;
  emptyText: string;
  children: ReactNode;
}) {
  if (loading) return <p className="py-2 text-sm text-muted-foreground">Loading...</p>;
  if (empty) return <p className="py-2 text-sm text-muted-foreground">{emptyText}</p>;
  return <ul className="divide-y divide-border">{children}</ul>;
}

export function TotalLine({ total, children }: { total: string; children?: ReactNode }) {
  return (
    <div className="mb-4 flex flex-wrap items-center justify-between gap-3">
      <div>
        <div className="text-xs font-medium text-muted-foreground uppercase">Total tracked</div>
        <div data-testid="history-total" className="text-xl font-semibold tabular-nums">
          {total}
        </div>
      </div>
      {children}
    </div>
  );
}

/** The list's grouping choice beside its total. */
export function GroupingControl<T extends GroupMode>({
  values,
  value,
  onChange,
}: {
  values: readonly T[];
  value: T;
  onChange(value: T): void;
}) {
  return (
    <SegmentedControl
      label="Grouping"
      testId="history-grouping"
      options={values.map((v) => ({ value: v, label: GROUP_MODE_LABELS[v] }))}
      value={value}
      onChange={onChange}
    />
  );
}
