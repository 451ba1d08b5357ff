// The custom range's "Start" and "End" buttons, each opening a one-date calendar.
import { useState } from "react";
import { Popover } from "radix-ui";
import { DayPicker } from "react-day-picker";
import "react-day-picker/style.css";
import "./calendar.css";
import { CalendarDays } from "lucide-react";
import { Button } from "@front/ui/button";
import { formatLongDate, formatShortDate, formatWeekdayLong, weekStartDay } from "@front/statistics/periods";

function DateButton({
  label,
  value,
  onChange,
  testId,
}: {
  label: string;
  value: Date | null;
  onChange(date: Date): void;
  testId: string;
}) {
  const [open, setOpen] = useState(false);
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger asChild>
        <Button variant="outline" size="sm" data-testid={testId}>
          <CalendarDays aria-hidden />
          {value ? `${label}: ${formatShortDate(value)}` : label}
        </Button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          align="start"
          sideOffset={6}
          aria-label={`${label} date`}
          className="z-50 rounded-lg border border-border bg-popover p-3 text-popover-foreground shadow-lg"
        >
          <DayPicker
            mode="single"
            // Day names carry the visible day number as a word ("Tuesday, December 1, 2026"), so a
            // spoken command with the number finds the button.
            labels={{ labelDayButton: (date) => `${formatWeekdayLong(date)}, ${formatLongDate(date)}` }}
            className="orv-calendar"
            // The calendar's columns follow the user's week start, like every week in the statistics.
            weekStartsOn={weekStartDay() as 0 | 1 | 2 | 3 | 4 | 5 | 6}
            selected={value ?? undefined}
            defaultMonth={value ?? undefined}
            onSelect={(date) => {
              if (!date) return;
              onChange(date);
              setOpen(false);
            }}
          />
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

export function CustomRangeControls({
  start,
  end,
  onStartChange,
  onEndChange,
}: {
  start: Date | null;
  end: Date | null;
  onStartChange(date: Date): void;
  onEndChange(date: Date): void;
}) {
  return (
    <>
      <DateButton label="Start" value={start} onChange={onStartChange} testId="custom-start" />
      <span aria-hidden>—</span>
      <DateButton label="End" value={end} onChange={onEndChange} testId="custom-end" />
    </>
  );
}
