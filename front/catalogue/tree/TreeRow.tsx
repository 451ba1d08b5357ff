// One row of the activities tree: handle, collapse toggle, icon, name, goal, area shares, options.
import type { CSSProperties, ReactNode, Ref } from "react";
import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { ChevronDown, ChevronRight } from "lucide-react";
import { ActivityIcon } from "@front/catalogue/icons/ActivityIcon";
import { goalSummaryLabel } from "@front/catalogue/goals/goals";
import { cn } from "@front/ui/cn";
import { INDENT_PX, type TreeItem } from "./treeRules";
import { DragHandle, type SortHandle } from "../DragHandle";

export interface TreeRowProps {
  item: TreeItem;
  /** Depth to indent by; differs from the item's own while it is dragged. */
  depth?: number;
  hasChildren: boolean;
  collapsed: boolean;
  onToggle?(): void;
  handle?: SortHandle;
  /** The area shares drawn after the goal, when areas are used. */
  shares?: ReactNode;
  options?: ReactNode;
  /** Overlay copy: raised, with the "+N" count of descendants that move along. */
  overlayCount?: number;
  rowRef?: Ref<HTMLLIElement>;
  style?: CSSProperties;
}

export function TreeRowView({
  item,
  depth = item.depth,
  hasChildren,
  collapsed,
  onToggle,
  handle,
  shares,
  options,
  overlayCount,
  rowRef,
  style,
}: TreeRowProps) {
  const overlay = overlayCount !== undefined;
  return (
    <li
      ref={rowRef}
      style={{ ...style, paddingLeft: overlay ? undefined : depth * INDENT_PX }}
      data-testid="activity-row"
      data-activity-id={item.id}
      data-depth={depth}
      className="list-none"
    >
      <div
        className={cn(
          "flex min-h-11 items-center gap-2 rounded-lg border border-border bg-card px-2 py-1.5 text-card-foreground",
          overlay && "shadow-xl ring-1 ring-primary/30",
        )}
      >
        {handle ? <DragHandle handle={handle} label={`Move ${item.name}`} testId="activity-drag-handle" /> : null}
        {hasChildren && onToggle ? (
          <button
            type="button"
            aria-expanded={!collapsed}
            aria-label={`${collapsed ? "Expand" : "Collapse"} ${item.name}`}
            onClick={onToggle}
            className="rounded p-0.5 text-muted-foreground outline-none hover:text-foreground focus-visible:ring-[3px] focus-visible:ring-primary/50"
          >
            {collapsed ? (
              <ChevronRight aria-hidden className="size-4" />
            ) : (
              <ChevronDown aria-hidden className="size-4" />
            )}
          </button>
        ) : null}
        <span className="flex size-6 shrink-0 items-center justify-center">
          <ActivityIcon icon={item.icon} color={item.icon_color} place="tree" />
        </span>
        <span data-testid="activity-name" className="min-w-0 flex-1 truncate font-medium">
          {item.name}
        </span>
        {overlay && overlayCount > 0 ? (
          <span
            data-testid="drag-count"
            className="rounded-full bg-primary px-2 py-0.5 text-xs font-semibold text-primary-foreground"
          >
            +{overlayCount}
          </span>
        ) : null}
        {item.goal ? (
          <span data-testid="goal-summary" className="hidden shrink-0 text-xs text-muted-foreground md:inline">
            {goalSummaryLabel(item.goal)}
          </span>
        ) : null}
        {shares}
        {options}
      </div>
    </li>
  );
}

/** The dashed slot the dragged row leaves, indented to the depth the drop would give it. */
function DropSlot({ depth, rowRef, style }: { depth: number; rowRef: Ref<HTMLLIElement>; style: CSSProperties }) {
  return (
    <li ref={rowRef} style={{ ...style, paddingLeft: depth * INDENT_PX }} data-testid="drop-slot" className="list-none">
      <div className="flex min-h-11 items-center justify-center rounded-lg border-2 border-dashed border-primary/50 text-sm text-muted-foreground">
        Drop here
      </div>
    </li>
  );
}

export function SortableTreeRow({
  draggable,
  projectedDepth,
  ...props
}: TreeRowProps & { draggable: boolean; projectedDepth: number | null }) {
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } = useSortable({
    id: props.item.id,
    disabled: !draggable,
  });
  const style = { transform: CSS.Translate.toString(transform), transition };
  if (isDragging) return <DropSlot depth={projectedDepth ?? props.item.depth} rowRef={setNodeRef} style={style} />;
  return (
    <TreeRowView
      {...props}
      rowRef={setNodeRef}
      style={style}
      handle={draggable ? { ref: setActivatorNodeRef, props: { ...attributes, ...listeners } } : null}
    />
  );
}
