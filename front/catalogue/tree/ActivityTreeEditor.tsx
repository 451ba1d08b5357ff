// The drag-and-drop tree of the activities page. A row drags with its descendants; moving the
// pointer sideways by 40 px changes its depth; only the dragged activity's move is sent.
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import {
  closestCenter,
  DndContext,
  DragOverlay,
  KeyboardSensor,
  MeasuringStrategy,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
  type DragMoveEvent,
  type DragOverEvent,
  type DragStartEvent,
  type KeyboardCoordinateGetter,
} from "@dnd-kit/core";
import { SortableContext, sortableKeyboardCoordinates, verticalListSortingStrategy } from "@dnd-kit/sortable";
import type { Activity } from "@front/core/api/types";
import { SortableTreeRow, TreeRowView } from "./TreeRow";
import {
  descendantsOf,
  dropRow,
  flattenTree,
  INDENT_PX,
  moveItem,
  parentIds,
  projectedDepth,
  withoutDescendants,
  type TreeItem,
} from "./treeRules";

/** Pointer travel before a press on the handle becomes a drag. */
export const TREE_DRAG_ACTIVATION_PX = 8;
/** How long after a drop the editor keeps its own tree over incoming lists. */
export const DROP_HOLD_MS = 3000;

export interface ActivityTreeEditorProps {
  activities: Activity[];
  online: boolean;
  /** Area shares drawn in a row, or nothing. */
  renderShares?(activity: Activity): ReactNode;
  renderOptions(activity: Activity): ReactNode;
  onReorder(id: number, parentId: number | null, index: number): Promise<unknown>;
  /** Replaceable clock for tests. */
  now?: () => number;
}

interface DragState {
  activeId: number;
  /** The full flat list at drag start, collapse ignored. */
  flat: TreeItem[];
  overId: number;
  deltaX: number;
}

// Left and right step one level; up and down move between rows as in any sortable list.
const treeKeyboardCoordinates: KeyboardCoordinateGetter = (event, args) => {
  const { currentCoordinates } = args;
  if (event.code === "ArrowRight" || event.code === "ArrowLeft") {
    event.preventDefault();
    const step = event.code === "ArrowRight" ? INDENT_PX : -INDENT_PX;
    return { ...currentCoordinates, x: currentCoordinates.x + step };
  }
  return sortableKeyboardCoordinates(event, args);
};

export function ActivityTreeEditor({
  activities,
  online,
  renderShares,
  renderOptions,
  onReorder,
  now = Date.now,
}: ActivityTreeEditorProps) {
  const [local, setLocal] = useState(activities);
  const [collapsed, setCollapsed] = useState<ReadonlySet<number>>(() => new Set());
  const [drag, setDrag] = useState<DragState | null>(null);
  const holdUntil = useRef(0);

  useEffect(() => {
    if (now() < holdUntil.current) return;
    setLocal(activities);
  }, [activities, now]);

  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: TREE_DRAG_ACTIVATION_PX } }),
    useSensor(KeyboardSensor, { coordinateGetter: treeKeyboardCoordinates }),
  );

  const withChildren = useMemo(() => parentIds(local), [local]);
  const shown = useMemo(() => flattenTree(local, collapsed), [local, collapsed]);
  const rows = drag ? withoutDescendants(drag.flat, drag.activeId) : shown;

  const dragInfo = useMemo(() => {
    if (!drag) return null;
    const list = withoutDescendants(drag.flat, drag.activeId);
    const from = list.findIndex((item) => item.id === drag.activeId);
    const over = list.findIndex((item) => item.id === drag.overId);
    const to = over < 0 ? from : over;
    const item = list[from];
    return {
      item,
      depth: projectedDepth(moveItem(list, from, to), to, item.depth, drag.deltaX),
      hidden: descendantsOf(drag.flat, drag.activeId).length,
    };
  }, [drag]);

  const onDragStart = ({ active }: DragStartEvent) => {
    const id = Number(active.id);
    setDrag({ activeId: id, flat: flattenTree(local), overId: id, deltaX: 0 });
  };
  const onDragMove = ({ delta }: DragMoveEvent) =>
    setDrag((d) => (d && d.deltaX !== delta.x ? { ...d, deltaX: delta.x } : d));
  const onDragOver = ({ over }: DragOverEvent) =>
    setDrag((d) => (d && over && Number(over.id) !== d.overId ? { ...d, overId: Number(over.id) } : d));
  const onDragEnd = ({ over, delta }: DragEndEvent) => {
    if (!drag) return;
    const result = dropRow({
      flat: drag.flat,
      activeId: drag.activeId,
      overId: over ? Number(over.id) : drag.activeId,
      deltaX: delta.x,
    });
    setDrag(null);
    if (!result.sent) return;
    holdUntil.current = now() + DROP_HOLD_MS;
    setLocal(result.activities);
    // The hook reports a failure; the tree keeps its order until the list changes again.
    onReorder(result.sent.id, result.sent.parentId, result.sent.index).catch(() => undefined);
  };

  const toggle = (id: number) =>
    setCollapsed((set) => {
      const next = new Set(set);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  return (
    <DndContext
      sensors={sensors}
      collisionDetection={closestCenter}
      // Rows of collapsed branches appear when a drag starts, so positions are measured throughout.
      measuring={{ droppable: { strategy: MeasuringStrategy.Always } }}
      onDragStart={onDragStart}
      onDragMove={onDragMove}
      onDragOver={onDragOver}
      onDragEnd={onDragEnd}
      onDragCancel={() => setDrag(null)}
    >
      <SortableContext items={rows.map((r) => r.id)} strategy={verticalListSortingStrategy}>
        <ul aria-label="Activities" data-testid="activity-tree" className="flex flex-col gap-1.5">
          {rows.map((item) => (
            <SortableTreeRow
              key={item.id}
              item={item}
              draggable={online}
              projectedDepth={drag?.activeId === item.id ? (dragInfo?.depth ?? null) : null}
              hasChildren={withChildren.has(item.id)}
              collapsed={collapsed.has(item.id)}
              onToggle={() => toggle(item.id)}
              shares={renderShares?.(item)}
              options={renderOptions(item)}
            />
          ))}
        </ul>
      </SortableContext>
      <DragOverlay>
        {dragInfo ? (
          <ul className="m-0 p-0">
            <TreeRowView
              item={dragInfo.item}
              hasChildren={withChildren.has(dragInfo.item.id)}
              collapsed={false}
              shares={renderShares?.(dragInfo.item)}
              overlayCount={dragInfo.hidden}
            />
          </ul>
        ) : null}
      </DragOverlay>
    </DndContext>
  );
}
