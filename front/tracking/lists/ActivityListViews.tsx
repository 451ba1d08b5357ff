// The three list views of the tracking page: the activity tree, groups by life area, and A-Z.
import { useCallback, useMemo, useRef, useState } from "react";
import { Link, useLocation, useNavigate } from "react-router";
import { ChevronDown, ChevronRight } from "lucide-react";
import type { Activity, TimeEntry } from "@front/core/api/types";
import { safeGet, safeSet } from "@front/core/stores/storage";
import { Button } from "@front/ui/button";
import { liveSecondsToday, useElapsedClock } from "@front/core/tracking/ElapsedClock";
import { toggleActivity, useTimeTracking } from "@front/core/tracking/useTimeTracking";
import type { TileMenuAction } from "../board/TileOptionsMenu";
import { formatSecondsDuration } from "@front/core/time/durations";
import { FlatActivityRow, TreeActivityRow, type RowHandlers } from "./ActivityRow";
import {
  alphabeticalGroups,
  areaGroupSeconds,
  areaGroups,
  parseCollapsed,
  stripBackground,
  TREE_COLLAPSED_KEY,
  treeRows,
  type AreaGroup,
} from "./listModel";
import { statisticsDetailsPath } from "./statisticsLink";
import type { ActivityViewProps } from "./viewProps";

export type ListViewMode = "tree" | "areas" | "alphabetical";

function EmptyList() {
  return (
    <div className="flex flex-col items-center gap-3 py-10 text-center">
      <p className="text-sm text-muted-foreground">No activities yet.</p>
      <Button asChild>
        <Link to="/settings/activities">Create Activity</Link>
      </Button>
    </div>
  );
}

/** Stable row handlers that read the latest tracking state and callbacks. */
function useRowHandlers(props: ActivityViewProps) {
  const tracking = useTimeTracking();
  const navigate = useNavigate();
  const location = useLocation();
  const live = useRef({ tracking, props, navigate, location });
  live.current = { tracking, props, navigate, location };
  const handlers = useMemo<RowHandlers>(
    () => ({
      tap: (activity) => void toggleActivity(live.current.tracking, activity),
      menuAction: (activity, action: TileMenuAction) => {
        const { props, navigate, location } = live.current;
        if (action === "edit") props.onEdit?.(activity);
        else if (action === "delete") props.onDelete?.(activity);
        else navigate(statisticsDetailsPath(activity, location.pathname + location.search));
      },
    }),
    [],
  );
  const menu = useMemo(
    () =>
      props.onEdit || props.onDelete
        ? { edit: Boolean(props.onEdit), delete: Boolean(props.onDelete), offline: Boolean(props.offline) }
        : null,
    [props.onEdit, props.onDelete, props.offline],
  );
  return { tracking, handlers, menu };
}

function TreeView(props: ActivityViewProps) {
  const { tracking, handlers, menu } = useRowHandlers(props);
  const [collapsed, setCollapsed] = useState(() => parseCollapsed(safeGet(TREE_COLLAPSED_KEY)));
  const running = tracking.currentEntry;
  const rows = useMemo(
    () => treeRows(props.activities, collapsed, running?.activity_id ?? null),
    [props.activities, collapsed, running?.activity_id],
  );
  const toggle = useCallback((id: number) => {
    setCollapsed((current) => {
      const next = new Set(current);
      if (!next.delete(id)) next.add(id);
      safeSet(TREE_COLLAPSED_KEY, JSON.stringify([...next]));
      return next;
    });
  }, []);

  if (props.activities.length === 0) return <EmptyList />;
  return (
    <div role="list" aria-label="Activity tree" data-slot="activity-tree" className="flex flex-col gap-1.5">
      {rows.map((row) => (
        <div role="listitem" key={row.activity.id}>
          <TreeActivityRow
            activity={row.activity}
            strip={stripBackground(row.activity, props.areas, props.useAreas, row.activity.id === running?.activity_id)}
            menu={menu}
            handlers={handlers}
            runningEntry={row.holdsRunning ? running : null}
            holdsRunning={row.holdsRunning}
            baseSeconds={row.baseSeconds}
            depth={row.depth}
            chevron={
              row.hasChildren ? (
                <button
                  type="button"
                  aria-label={row.collapsed ? `Expand ${row.activity.name}` : `Collapse ${row.activity.name}`}
                  aria-expanded={!row.collapsed}
                  onClick={() => toggle(row.activity.id)}
                  className="relative ml-1.5 flex size-6 shrink-0 items-center justify-center rounded outline-none hover:bg-accent focus-visible:ring-2 focus-visible:ring-primary"
                >
                  {row.collapsed ? (
                    <ChevronRight className="size-4" aria-hidden />
                  ) : (
                    <ChevronDown className="size-4" aria-hidden />
                  )}
                </button>
              ) : null
            }
          />
        </div>
      ))}
    </div>
  );
}

function AreaHeader({ group, running }: { group: AreaGroup; running: TimeEntry | null }) {
  const inGroup = running !== null && group.items.some((i) => i.activity.id === running.activity_id);
  const clock = useElapsedClock(inGroup);
  const live = inGroup && running ? liveSecondsToday(running, clock) : 0;
  const total = areaGroupSeconds(group, running?.activity_id ?? null, live);
  return (
    <div
      className="flex items-center gap-2 rounded-md px-3 py-1.5"
      style={{ background: `linear-gradient(to right, ${group.color}18, transparent)` }}
    >
      <span aria-hidden className="size-3.5 shrink-0 rounded-full" style={{ backgroundColor: group.color }} />
      <h3 className="flex-1 text-xs font-semibold tracking-wide uppercase">{group.name}</h3>
      {total > 0 && <span className="text-xs tabular-nums text-muted-foreground">{formatSecondsDuration(total)}</span>}
    </div>
  );
}

function FlatRows({
  activities,
  props,
  parentNames,
}: {
  activities: Activity[];
  props: ActivityViewProps;
  parentNames: Map<number, string>;
}) {
  const { tracking, handlers, menu } = useRowHandlers(props);
  const running = tracking.currentEntry;
  return (
    <div role="list" className="flex flex-col gap-1.5">
      {activities.map((activity) => (
        <div role="listitem" key={activity.id}>
          <FlatActivityRow
            activity={activity}
            strip={stripBackground(activity, props.areas, props.useAreas, activity.id === running?.activity_id)}
            menu={menu}
            handlers={handlers}
            runningEntry={running?.activity_id === activity.id ? running : null}
            parentName={activity.parent_id !== null ? (parentNames.get(activity.parent_id) ?? null) : null}
          />
        </div>
      ))}
    </div>
  );
}

function useParentNames(activities: Activity[]) {
  return useMemo(() => new Map(activities.map((a) => [a.id, a.name])), [activities]);
}

function AreasView(props: ActivityViewProps) {
  const { currentEntry } = useTimeTracking();
  const groups = useMemo(() => areaGroups(props.activities, props.areas), [props.activities, props.areas]);
  const parentNames = useParentNames(props.activities);
  if (groups.length === 0) return <EmptyList />;
  return (
    <div data-slot="activity-areas" className="flex flex-col gap-4">
      {groups.map((group) => (
        <section key={group.key} aria-label={group.name} className="flex flex-col gap-1.5">
          <AreaHeader group={group} running={currentEntry} />
          <FlatRows activities={group.items.map((i) => i.activity)} props={props} parentNames={parentNames} />
        </section>
      ))}
    </div>
  );
}

function AlphabeticalView(props: ActivityViewProps) {
  const groups = useMemo(() => alphabeticalGroups(props.activities), [props.activities]);
  const parentNames = useParentNames(props.activities);
  if (groups.length === 0) return <EmptyList />;
  return (
    <div data-slot="activity-alphabetical" className="flex flex-col gap-4">
      {groups.map((group) => (
        <section key={group.letter} aria-label={group.letter} className="flex flex-col gap-1.5">
          <h3 className="px-1 text-xs font-semibold text-muted-foreground">{group.letter}</h3>
          <FlatRows activities={group.activities} props={props} parentNames={parentNames} />
        </section>
      ))}
    </div>
  );
}

export function ActivityListViews({ mode, ...props }: ActivityViewProps & { mode: ListViewMode }) {
  if (mode === "tree") return <TreeView {...props} />;
  if (mode === "areas") return <AreasView {...props} />;
  return <AlphabeticalView {...props} />;
}
