// The tracking page: the chosen view of the activities for the chosen period, with the
// add/edit/delete dialogs, the offline status line and the fullscreen mode.
import { memo, useCallback, useMemo, useState } from "react";
import { CalendarRange, LayoutGrid, Maximize2 } from "lucide-react";
import type { Activity } from "@front/core/api/types";
import { useActivities } from "@front/catalogue/cache/useActivities";
import { useAreas } from "@front/catalogue/cache/useAreas";
import { OfflineStatusLine } from "@front/ui/OfflineNotice";
import { useAuth } from "@front/core/session/useAuth";
import { useIsOnline } from "@front/core/stores/ConnectivityState";
import { usesLifeAreas } from "@front/catalogue/areas/areaRules";
import { useMinWidth } from "@front/ui/useMediaQuery";
import { PageFrame } from "@front/ui/PageFrame";
import { PageTitle } from "@front/ui/PageTitle";
import { Tooltip, TooltipProvider } from "@front/ui/tooltip";
import { useTimeTracking } from "@front/core/tracking/useTimeTracking";
import type { TrackPeriod } from "../periodData";
import { ActivityViews } from "./ActivityViews";
import { ChoiceControl } from "./ChoiceControl";
import { FullscreenLayer, useFullscreenMode } from "./FullscreenLayer";
import { TrackDialogs, type DialogTarget } from "./TrackDialogs";
import {
  effectiveView,
  PERIOD_LABELS,
  PERIODS,
  readPeriod,
  readView,
  VIEW_LABELS,
  VIEWS,
  writePeriod,
  writeView,
  type TrackView,
} from "./trackPreferences";
import { usePeriodActivities } from "./usePeriodActivities";
import { useScrollMemory } from "./useScrollMemory";
import { useTrackFreshness } from "./useTrackFreshness";
import { useTrackingAnnouncements } from "./trackingAnnouncements";
import { PomodoroNudge } from "@front/pomodoro/PomodoroNudge";
import { PomodoroMiniBar } from "@front/pomodoro/PomodoroMiniBar";
import { useUndoKeys } from "@front/ui/undo";

export function TrackingPage() {
  useUndoKeys();
  const { user } = useAuth();
  const tracking = useTimeTracking();
  const { activities, refetchActivities } = useActivities();
  const { areas } = useAreas();
  const online = useIsOnline();
  const wide = useMinWidth(768);
  const useAreasOn = usesLifeAreas(user);

  const [storedView, setStoredView] = useState<TrackView>(() => readView());
  const [period, setPeriod] = useState<TrackPeriod>(() => readPeriod());
  const view = effectiveView(storedView, useAreasOn);
  const fullscreen = useFullscreenMode();

  const [dialog, setDialog] = useState<DialogTarget>(null);
  const onAdd = useCallback(() => setDialog({ kind: "add" }), []);
  const onEdit = useCallback((activity: Activity) => setDialog({ kind: "edit", activity }), []);
  const onDelete = useCallback((activity: Activity) => setDialog({ kind: "delete", activity }), []);
  const onCloseDialog = useCallback(() => setDialog(null), []);

  const period_ = usePeriodActivities(activities, period, tracking.currentEntry);
  useTrackFreshness(tracking.currentEntry, refetchActivities, tracking.refreshCurrentTracking);
  useScrollMemory(view, activities.length > 0, !fullscreen.on);
  useTrackingAnnouncements(tracking.currentEntry, tracking.isLoading);

  const chooseView = useCallback((next: TrackView) => {
    setStoredView(next);
    writeView(next);
  }, []);
  const choosePeriod = useCallback((next: TrackPeriod) => {
    setPeriod(next);
    writePeriod(next);
  }, []);
  // Parts that do not follow tracking are made once, so a tap redraws the board and not the page.
  const nudge = useMemo(() => <PomodoroNudge />, []);
  const miniBar = useMemo(() => <PomodoroMiniBar className="mb-3" />, []);
  const statusLine = useMemo(() => <OfflineStatusLine className="mb-4" />, []);

  const views = {
    view,
    activities: period_.activities,
    areas,
    useAreas: useAreasOn,
    offline: !online,
    onAdd,
    onEdit,
    onDelete,
    period,
    dimmed: period_.loading,
  };

  return (
    <TooltipProvider>
      <PageFrame wide>
        {statusLine}
        <TrackHeader
          period={period}
          view={view}
          wide={wide}
          useAreas={useAreasOn}
          onPeriod={choosePeriod}
          onView={chooseView}
        />
        {nudge}
        <section
          data-slot="board-card"
          aria-label="Activities"
          className="relative rounded-2xl border border-border bg-card/60 p-4 pt-12 shadow-sm"
        >
          <FullscreenButton onEnter={fullscreen.enter} />
          {!fullscreen.on && (
            <>
              {miniBar}
              <ActivityViews {...views} />
            </>
          )}
        </section>
        {fullscreen.on && (
          <FullscreenLayer mode={fullscreen}>
            {miniBar}
            <ActivityViews {...views} fullscreen scrollContainer={fullscreen.trackingPane} />
          </FullscreenLayer>
        )}
        <TrackDialogs target={dialog} onClose={onCloseDialog} />
      </PageFrame>
    </TooltipProvider>
  );
}

const TrackHeader = memo(function TrackHeader(props: {
  period: TrackPeriod;
  view: TrackView;
  wide: boolean;
  useAreas: boolean;
  onPeriod(next: TrackPeriod): void;
  onView(next: TrackView): void;
}) {
  return (
    <PageTitle
      title="Track Activities"
      description="Click an activity to start tracking"
      actions={
        <>
          <ChoiceControl
            listLabel="Time period"
            buttonLabel="Change time period"
            tooltipLabel="Period"
            icon={<CalendarRange className="size-4" aria-hidden />}
            value={props.period}
            choices={PERIODS}
            labels={PERIOD_LABELS}
            wide={props.wide}
            onChange={props.onPeriod}
          />
          <ChoiceControl
            listLabel="View mode"
            buttonLabel="Change view"
            tooltipLabel="View"
            icon={<LayoutGrid className="size-4" aria-hidden />}
            value={props.view}
            choices={props.useAreas ? VIEWS : VIEWS.filter((v) => v !== "areas")}
            labels={VIEW_LABELS}
            wide={props.wide}
            onChange={props.onView}
          />
        </>
      }
    />
  );
});

const FullscreenButton = memo(function FullscreenButton({ onEnter }: { onEnter(pane: "tracking"): void }) {
  return (
    <div className="absolute top-3 right-3">
      <Tooltip label="Fullscreen" side="left">
        <button
          type="button"
          aria-label="Fullscreen"
          onClick={() => onEnter("tracking")}
          className="flex size-8 items-center justify-center rounded-md text-muted-foreground outline-none hover:bg-accent hover:text-foreground focus-visible:ring-[3px] focus-visible:ring-primary/50"
        >
          <Maximize2 className="size-4" aria-hidden />
        </button>
      </Tooltip>
    </div>
  );
});
