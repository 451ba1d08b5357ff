// The history: one day to edit, or a week, month or year to look back over. The mode is kept on
// the device, the date lives in the address, and today's period follows the clock past midnight.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate, useSearchParams } from "react-router";
import { Plus } from "lucide-react";
import { useIsOnline } from "@front/core/stores/ConnectivityState";
import { DayTimeline } from "@front/timeline/DayTimeline";
import { useUndoKeys } from "@front/ui/undo";
import { PeriodNavigator } from "@front/statistics/navigator/PeriodNavigator";
import { localDateString, parseLocalDate, periodBounds, sameDay, weekStartDay } from "@front/statistics/periods";
import { useMinWidth } from "@front/ui/useMediaQuery";
import { Button } from "@front/ui/button";
import { PageFrame } from "@front/ui/PageFrame";
import { PageTitle } from "@front/ui/PageTitle";
import {
  historyAddress,
  initialState,
  isCurrent,
  isHistoryMode,
  navigateTo,
  storeMode,
  type HistoryMode,
} from "./historyState";
import { MonthList } from "./MonthList";
import { ModeSelector } from "./ModeSelector";
import { WeekList } from "./WeekList";
import { YearList } from "./YearList";

export const ROLLOVER_CHECK_MS = 60_000;

export function HistoryPage() {
  useUndoKeys();
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const online = useIsOnline();
  const wide = useMinWidth(768);
  const weekStart = useMemo(() => weekStartDay(), []);
  const [start] = useState(() => initialState(params));
  const [mode, setMode] = useState<HistoryMode>(start.mode);
  const [date, setDate] = useState<Date>(start.date);
  const [followToday, setFollowToday] = useState(start.followToday);
  const [highlightId, setHighlightId] = useState<number | null>(null);
  const [addOpen, setAddOpen] = useState(false);
  const state = useRef({ mode, date, followToday });
  state.current = { mode, date, followToday };

  const changeMode = (next: HistoryMode) => {
    setMode(next);
    storeMode(next);
  };

  // Addresses changed from outside (back, forward, a link) set the mode and date they name.
  useEffect(() => {
    const named = params.get("mode");
    if (isHistoryMode(named) && named !== state.current.mode) changeMode(named);
    const text = params.get("date");
    const parsed = parseLocalDate(text);
    if (parsed && !sameDay(parsed, state.current.date)) {
      setDate(parsed);
      setFollowToday(false);
    } else if (text === null && !sameDay(state.current.date, new Date())) {
      setDate(new Date());
      setFollowToday(true);
    }
  }, [params]);

  // Following today: once the day changes, today's period is shown again.
  useEffect(() => {
    const check = () => {
      const { mode: m, date: d, followToday: follow } = state.current;
      if (follow && !sameDay(d, new Date())) {
        setDate(new Date());
        navigate(historyAddress(m, new Date(), true));
      }
    };
    check();
    const timer = setInterval(check, ROLLOVER_CHECK_MS);
    return () => clearInterval(timer);
  }, [navigate]);

  const goTo = (next: Date, nextMode: HistoryMode = mode) => {
    const step = navigateTo(nextMode, next, weekStart);
    setDate(step.date);
    setFollowToday(step.followToday);
    navigate(step.address);
  };

  const selectMode = (next: HistoryMode) => {
    changeMode(next);
    navigate(historyAddress(next, date, isCurrent(next, date, weekStart)));
  };

  const openDay = useCallback(
    (day: Date, entryId?: number) => {
      changeMode("day");
      const today = sameDay(day, new Date());
      setDate(day);
      setFollowToday(today);
      setHighlightId(entryId ?? null);
      navigate(historyAddress("day", day, today));
    },
    [navigate],
  );

  const openPeriod = (nextMode: "week" | "month", first: Date) => {
    changeMode(nextMode);
    setDate(first);
    setFollowToday(false);
    navigate(historyAddress(nextMode, first, isCurrent(nextMode, first, weekStart)));
  };

  const bounds = periodBounds(mode, date, weekStart)!;
  const forgetHighlight = useCallback(() => setHighlightId(null), []);

  return (
    <PageFrame>
      <PageTitle
        title="History"
        description="Review and edit your tracked time"
        actions={
          <>
            {mode === "day" &&
              (wide ? (
                <Button
                  onClick={() => setAddOpen(true)}
                  disabled={!online}
                  title={online ? undefined : "Not available offline"}
                >
                  <Plus aria-hidden />
                  Add Entry
                </Button>
              ) : (
                <Button
                  size="icon"
                  className="rounded-full"
                  aria-label="Add entry"
                  onClick={() => setAddOpen(true)}
                  disabled={!online}
                  title={online ? undefined : "Not available offline"}
                >
                  <Plus aria-hidden />
                </Button>
              ))}
            <ModeSelector mode={mode} onChange={selectMode} />
          </>
        }
      />
      <PeriodNavigator kind={mode} date={date} weekStartDay={weekStart} onDateChange={(d) => goTo(d)} hideKindPicker />
      {mode === "day" && (
        <DayTimeline
          date={localDateString(date)}
          showFullscreenButton
          addEntryOpen={addOpen}
          onAddEntryOpenChange={setAddOpen}
          highlightEntryId={highlightId}
          onHighlightDone={forgetHighlight}
        />
      )}
      {mode === "week" && <WeekList first={bounds.first} onOpenDay={openDay} />}
      {mode === "month" && (
        <MonthList first={bounds.first} onOpenDay={openDay} onOpenWeek={(first) => openPeriod("week", first)} />
      )}
      {mode === "year" && (
        <YearList
          year={date.getFullYear()}
          weekStartDay={weekStart}
          onOpenMonth={(first) => openPeriod("month", first)}
        />
      )}
    </PageFrame>
  );
}
