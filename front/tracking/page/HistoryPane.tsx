// The fullscreen history pane: one day of the timeline with its date navigation, always in day mode.
import { lazy, Suspense, useState } from "react";
import { ChevronLeft, ChevronRight } from "lucide-react";
import { localDateString } from "@front/core/time/dates";
import { addDays, parseLocalDate } from "@front/core/time/calendar";
import { formatDayMonthYear, formatWeekdayLong } from "@front/core/time/dateFormats";

// The timeline is heavy and only needed once this pane is shown.
const DayTimeline = lazy(() => import("@front/timeline/DayTimeline").then((m) => ({ default: m.DayTimeline })));

export function HistoryPane() {
  const [date, setDate] = useState(() => localDateString());
  const today = localDateString();
  const day = parseLocalDate(date) ?? new Date();
  const step = (days: number) => setDate(localDateString(addDays(day, days)));
  return (
    <div data-slot="history-pane" className="mx-auto flex max-w-4xl flex-col gap-3">
      <div className="flex items-center justify-center gap-2">
        <button
          type="button"
          aria-label="Previous day"
          onClick={() => step(-1)}
          className="flex size-8 items-center justify-center rounded-md outline-none hover:bg-accent focus-visible:ring-2 focus-visible:ring-primary"
        >
          <ChevronLeft className="size-4" aria-hidden />
        </button>
        <h2 className="min-w-48 text-center text-sm font-semibold">
          {date === today ? "Today" : formatWeekdayLong(day)}, {formatDayMonthYear(day)}
        </h2>
        <button
          type="button"
          aria-label="Next day"
          disabled={date >= today}
          onClick={() => step(1)}
          className="flex size-8 items-center justify-center rounded-md outline-none hover:bg-accent focus-visible:ring-2 focus-visible:ring-primary disabled:opacity-40"
        >
          <ChevronRight className="size-4" aria-hidden />
        </button>
      </div>
      <Suspense fallback={<p className="py-10 text-center text-sm text-muted-foreground">Loading...</p>}>
        <DayTimeline date={date} fullscreen />
      </Suspense>
    </div>
  );
}
