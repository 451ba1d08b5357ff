// The tiles board: activities as square tiles on a grid the user arranges by dragging, stored as
// 12-column positions and re-wrapped to the columns that fit. One tap starts, switches or stops.
import "./tiles.css";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { Link, useLocation, useNavigate } from "react-router";
import { ActivityIcon } from "@front/catalogue/icons/ActivityIcon";
import { Button } from "@front/ui/button";
import { cn } from "@front/ui/cn";
import { Floating, layer } from "@front/ui/layers";
import { toggleActivity, useTimeTracking } from "@front/core/tracking/useTimeTracking";
import type { ActivityViewProps } from "../lists/viewProps";
import { statisticsDetailsPath } from "../lists/statisticsLink";
import { ActivityTile, type TileHandlers } from "./ActivityTile";
import { AddTile, EmptyCell } from "./BoardCells";
import {
  boardMetrics,
  cellAtIndex,
  cellIndex,
  cellUnderPoint,
  drawnRows,
  dropTile,
  resolvePositions,
  TILE_GAP,
  toTilePositions,
} from "./boardLayout";
import { isMenuKey, nextStop } from "./boardKeys";
import { OFFLINE_HINT, type TileMenuAction } from "./TileOptionsMenu";
import { useBoardPositions } from "./useBoardPositions";
import { useFocusNewTile } from "./useFocusNewTile";
import { useTileDrag } from "./useTileDrag";

export interface TilesBoardProps extends ActivityViewProps {
  /** In fullscreen the board fills at least the window's height and scrolls inside `scrollContainer`. */
  fullscreen?: boolean;
  scrollContainer?: () => HTMLElement | null;
}

/** The board's width, measured at most once per display frame. */
function useWidth(ref: React.RefObject<HTMLElement | null>, phase: string): number {
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    setWidth(element.clientWidth);
    let frame: number | null = null;
    const observer = new ResizeObserver(() => {
      if (frame !== null) return;
      frame = requestAnimationFrame(() => {
        frame = null;
        setWidth(element.clientWidth);
      });
    });
    observer.observe(element);
    return () => {
      observer.disconnect();
      if (frame !== null) cancelAnimationFrame(frame);
    };
  }, [ref, phase]);
  return width;
}

function useWindowHeight(active: boolean): number {
  const [height, setHeight] = useState(() => (typeof window === "undefined" ? 0 : window.innerHeight));
  useEffect(() => {
    if (!active) return;
    const onResize = () => setHeight(window.innerHeight);
    onResize();
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, [active]);
  return height;
}

export function TilesBoard({
  activities,
  onAdd,
  onEdit,
  onDelete,
  offline = false,
  period = "day",
  fullscreen = false,
  scrollContainer,
}: TilesBoardProps) {
  const tracking = useTimeTracking();
  const navigate = useNavigate();
  const location = useLocation();
  const boxRef = useRef<HTMLDivElement>(null);
  const floatRef = useRef<HTMLDivElement>(null);
  const windowHeight = useWindowHeight(fullscreen);

  const trackable = useMemo(() => activities.filter((a) => a.trackable), [activities]);
  const idsKey = trackable.map((a) => a.id).join(",");
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const trackableIds = useMemo(() => trackable.map((a) => a.id), [idsKey]);
  const { positions, loaded, save, rememberAddCell } = useBoardPositions(trackableIds);
  const width = useWidth(boxRef, !loaded ? "loading" : trackable.length === 0 ? "empty" : "board");

  const metrics = boardMetrics(width || 600);
  const { columns, tileSize } = metrics;
  const step = tileSize + TILE_GAP;
  const indexes = useMemo(() => resolvePositions(trackableIds, positions), [trackableIds, positions]);
  const layout = drawnRows(indexes.values(), columns, fullscreen ? windowHeight : null, tileSize);

  const [menuFor, setMenuFor] = useState<number | null>(null);
  const [hoverIndex, setHoverIndex] = useState<number | null>(null);
  // The cell that holds the board's one Tab stop: the last one focused.
  const [focusIndex, setFocusIndex] = useState<number | null>(null);
  const focusCell = useCallback((index: number) => {
    setFocusIndex(index);
    boxRef.current?.querySelector<HTMLElement>(`[data-cell-index="${index}"]`)?.focus();
  }, []);
  const newTile = useFocusNewTile(trackableIds, indexes, focusCell);
  const expectNewTile = newTile.expect;

  // Handlers read the latest values through a ref so the tiles' props stay the same object.
  const live = useRef({
    tracking,
    trackable,
    indexes,
    metrics,
    layout,
    save,
    onEdit,
    onDelete,
    navigate,
    location,
    offline,
  });
  live.current = { tracking, trackable, indexes, metrics, layout, save, onEdit, onDelete, navigate, location, offline };

  const cellAt = useCallback((x: number, y: number) => {
    const box = boxRef.current?.getBoundingClientRect();
    if (!box) return null;
    const { metrics, layout } = live.current;
    return cellUnderPoint(x - box.left, y - box.top, box.width, metrics, layout.minRow);
  }, []);

  const dragging = useTileDrag({
    onMove: (x, y) => {
      const float = floatRef.current;
      if (float) float.style.transform = `translate(${x - tileSize / 2}px, ${y - tileSize / 2}px)`;
      const cell = cellAt(x, y);
      setHoverIndex(cell ? cellIndex(cell, live.current.metrics.columns) : null);
    },
    onDrop: (activityId, x, y) => {
      setHoverIndex(null);
      const cell = cellAt(x, y);
      if (!cell) return;
      const next = dropTile(live.current.indexes, activityId, cellIndex(cell, live.current.metrics.columns));
      if (next) live.current.save(toTilePositions(next));
    },
    openMenu: (activityId) => {
      if (!live.current.onEdit && !live.current.onDelete) return false;
      setMenuFor(activityId);
      return true;
    },
    scrollContainer: () => scrollContainer?.() ?? null,
  });
  const suppressTap = dragging.suppressTap;

  const handlers = useMemo<TileHandlers>(
    () => ({
      tap: (activityId) => {
        if (suppressTap()) return;
        const activity = live.current.trackable.find((a) => a.id === activityId);
        if (activity) void toggleActivity(live.current.tracking, activity);
      },
      // The layout is stored on the service, so it is not rearranged offline.
      mouseDown: (id, event) => !live.current.offline && dragging.mouseDown(id, event),
      touchStart: (id, event) => !live.current.offline && dragging.touchStart(id, event),
      menuOpenChange: (activityId, open) =>
        setMenuFor((current) => (open ? activityId : current === activityId ? null : current)),
      menuAction: (activityId, action: TileMenuAction) => {
        const { trackable, onEdit, onDelete, navigate, location } = live.current;
        const activity = trackable.find((a) => a.id === activityId);
        if (!activity) return;
        if (action === "edit") onEdit?.(activity);
        else if (action === "delete") onDelete?.(activity);
        else navigate(statisticsDetailsPath(activity, location.pathname + location.search));
      },
    }),
    // Only the two drag handlers are read here, not the rest of the drag state that changes while dragging.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [dragging.mouseDown, dragging.touchStart, suppressTap],
  );

  const menu = useMemo(
    () => (onEdit || onDelete ? { edit: Boolean(onEdit), delete: Boolean(onDelete), offline } : null),
    [onEdit, onDelete, offline],
  );
  const pressAdd = useMemo(
    () =>
      onAdd && !offline
        ? (visualIndex: number) => {
            rememberAddCell(visualIndex);
            expectNewTile();
            onAdd();
          }
        : undefined,
    [onAdd, offline, rememberAddCell, expectNewTile],
  );
  const add = useMemo(
    () =>
      onAdd
        ? () => {
            expectNewTile();
            onAdd();
          }
        : undefined,
    [onAdd, expectNewTile],
  );

  if (!loaded) {
    return (
      <div ref={boxRef} data-slot="tiles-board" className="w-full">
        <p className="py-10 text-center text-sm text-muted-foreground">Loading...</p>
      </div>
    );
  }
  if (trackable.length === 0) {
    return (
      <div ref={boxRef} data-slot="tiles-board" className="flex w-full flex-col items-center gap-3 py-10 text-center">
        <p className="text-sm text-muted-foreground">No trackable activities yet.</p>
        {add ? (
          <Button onClick={add} disabled={offline} title={offline ? OFFLINE_HINT : undefined}>
            Create Activity
          </Button>
        ) : (
          <Button asChild>
            <Link to="/settings/activities">Create Activity</Link>
          </Button>
        )}
      </div>
    );
  }

  const drag = dragging.drag;
  const preview = drag && hoverIndex !== null ? dropTile(indexes, drag.activityId, hoverIndex) : null;
  const gridWidth = columns * tileSize + (columns - 1) * TILE_GAP;
  const rows = layout.lastRow - layout.minRow + 1;
  const occupied = new Set(indexes.values());
  const dragged = drag ? trackable.find((a) => a.id === drag.activityId) : undefined;

  // The cells that take focus, in screen order: tiles, the add tile and (online) the empty cells.
  const firstIndex = layout.minRow * columns;
  const endIndex = (layout.lastRow + 1) * columns;
  const stops: number[] = [];
  for (let index = firstIndex; index < endIndex; index++) {
    const isAdd = Boolean(add) && !drag && index === layout.addIndex;
    if (occupied.has(index) || (isAdd ? !offline : Boolean(pressAdd) && !drag)) stops.push(index);
  }
  const tabStop =
    focusIndex !== null && stops.includes(focusIndex) ? focusIndex : (stops.find((i) => occupied.has(i)) ?? stops[0]);

  const cells: React.ReactNode[] = [];
  for (let index = firstIndex; index < endIndex; index++) {
    if (occupied.has(index)) continue;
    const cell = cellAtIndex(index, columns);
    const box = {
      left: cell.col * step,
      top: (cell.row - layout.minRow) * step,
      size: tileSize,
      index,
      tabStop: index === tabStop,
    };
    if (add && !drag && index === layout.addIndex) {
      cells.push(<AddTile key={`add-${index}`} {...box} onAdd={add} offline={offline} />);
    } else {
      cells.push(
        <EmptyCell
          key={`cell-${index}`}
          {...box}
          dropTarget={drag !== null && hoverIndex === index}
          onPressAdd={drag ? undefined : pressAdd}
        />,
      );
    }
  }

  // Keys and focus count only on the cells themselves, not on what bubbles up from a tile's menu.
  const cellOf = (target: EventTarget): number | null => {
    const value = target instanceof HTMLElement ? target.getAttribute("data-cell-index") : null;
    return value === null ? null : Number(value);
  };
  const onKeyDown = (event: React.KeyboardEvent) => {
    const from = cellOf(event.target);
    // A key the cell itself took (Enter on an empty cell asks for a new activity) is no change of mind.
    if (from === null || event.defaultPrevented) return;
    newTile.cancel();
    if (isMenuKey(event)) {
      const activity = trackable.find((a) => indexes.get(a.id) === from);
      if (activity && menu) {
        event.preventDefault();
        setMenuFor(activity.id);
      }
      return;
    }
    const items = stops.filter((i) => occupied.has(i) || i === layout.addIndex);
    const ends = items.length ? { first: items[0], last: items[items.length - 1] } : null;
    const to = nextStop(stops, from, event.key, columns, ends);
    if (to === null) return;
    event.preventDefault();
    focusCell(to);
  };
  const onFocus = (event: React.FocusEvent) => {
    const at = cellOf(event.target);
    if (at !== null) setFocusIndex(at);
  };

  return (
    <div ref={boxRef} data-slot="tiles-board" className="w-full">
      <div
        role="group"
        aria-label="Activity tiles"
        onKeyDown={onKeyDown}
        onFocus={onFocus}
        onPointerDownCapture={newTile.cancel}
        className="relative isolate mx-auto"
        style={{
          width: gridWidth,
          height: rows * step - TILE_GAP,
          minHeight: fullscreen ? windowHeight - 96 : undefined,
        }}
      >
        {cells}
        {trackable.map((activity) => {
          const index = indexes.get(activity.id)!;
          const cell = cellAtIndex(index, columns);
          const moved = preview && activity.id !== drag?.activityId ? preview.get(activity.id) : undefined;
          const to = moved !== undefined && moved !== index ? cellAtIndex(moved, columns) : cell;
          const running = tracking.currentEntry?.activity_id === activity.id ? tracking.currentEntry : null;
          return (
            <ActivityTile
              key={activity.id}
              activity={activity}
              runningEntry={running}
              left={cell.col * step}
              top={(cell.row - layout.minRow) * step}
              size={tileSize}
              fullscreen={fullscreen}
              menu={menu}
              menuOpen={menuFor === activity.id}
              pressRing={dragging.pressRing === activity.id}
              dragging={drag?.activityId === activity.id}
              slideX={(to.col - cell.col) * step}
              slideY={(to.row - cell.row) * step}
              handlers={handlers}
              cellIndex={index}
              tabStop={index === tabStop}
              period={period}
            />
          );
        })}
      </div>
      {drag && dragged && (
        <Floating>
          <div
            ref={floatRef}
            aria-hidden
            data-slot="tile-drag-copy"
            className={cn(
              layer.overlay,
              "pointer-events-none fixed top-0 left-0 flex flex-col items-center justify-center gap-1 rounded-2xl border border-white/60 bg-white/90 p-2 text-foreground opacity-90 shadow-xl dark:bg-slate-800/90",
            )}
            style={{
              width: tileSize,
              height: tileSize,
              transform: `translate(${drag.x - tileSize / 2}px, ${drag.y - tileSize / 2}px)`,
            }}
          >
            <ActivityIcon
              icon={dragged.icon}
              color={dragged.icon_color}
              place="tile"
              size={Math.round(32 * (tileSize / 100))}
            />
            <span className="w-full truncate text-center text-sm font-medium">{dragged.name}</span>
          </div>
        </Floating>
      )}
    </div>
  );
}
