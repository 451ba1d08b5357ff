// One life area as a card: handle, colour dot, name, and the edit and delete buttons.
import type { CSSProperties, Ref } from "react";
import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { Pencil, Trash2 } from "lucide-react";
import type { Area } from "@front/core/api/types";
import { Button } from "@front/ui/button";
import { cn } from "@front/ui/cn";
import { areaColor } from "./areaRules";
import { OFFLINE_HINT } from "./OfflineHint";
import { DragHandle, type SortHandle } from "../DragHandle";

export interface AreaCardActions {
  online: boolean;
  onEdit(area: Area): void;
  onDelete(area: Area): void;
}

interface AreaCardViewProps extends AreaCardActions {
  area: Area;
  handle?: SortHandle;
  raised?: boolean;
  placeholder?: boolean;
  cardRef?: Ref<HTMLDivElement>;
  style?: CSSProperties;
}

export function AreaCardView({
  area,
  online,
  onEdit,
  onDelete,
  handle,
  raised,
  placeholder,
  cardRef,
  style,
}: AreaCardViewProps) {
  const offlineTitle = online ? undefined : OFFLINE_HINT;
  return (
    <div
      ref={cardRef}
      style={style}
      data-testid="area-card"
      data-area-id={area.id}
      className={cn(
        "flex items-center gap-3 rounded-xl border border-border bg-card p-4 text-card-foreground shadow-sm",
        raised && "scale-[1.02] shadow-xl ring-1 ring-primary/30",
        placeholder && "border-dashed opacity-40",
      )}
    >
      {handle ? (
        <DragHandle handle={handle} label={`Reorder ${area.name}`} testId="area-drag-handle" className="-ml-1" />
      ) : null}
      <span aria-hidden className="size-4 shrink-0 rounded-full" style={{ backgroundColor: areaColor(area) }} />
      {/* A div, not a span: WebKitGTK drops a span laid out as a flex item from its tree. */}
      <div data-testid="area-name" className="min-w-0 flex-1 truncate font-medium">
        {area.name}
      </div>
      <Button
        variant="ghost"
        size="icon-sm"
        aria-label={`Edit ${area.name}`}
        title={offlineTitle}
        disabled={!online}
        onClick={() => onEdit(area)}
      >
        <Pencil aria-hidden />
      </Button>
      <Button
        variant="ghost"
        size="icon-sm"
        aria-label={`Delete ${area.name}`}
        title={offlineTitle}
        disabled={!online}
        onClick={() => onDelete(area)}
        className="text-destructive hover:text-destructive"
      >
        <Trash2 aria-hidden />
      </Button>
    </div>
  );
}

/** The card in the sortable grid; the handle alone picks it up, by pointer or keyboard. */
export function SortableAreaCard({
  area,
  draggable,
  ...actions
}: AreaCardActions & { area: Area; draggable: boolean }) {
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } = useSortable({
    id: area.id,
    disabled: !draggable,
  });
  return (
    <AreaCardView
      area={area}
      {...actions}
      cardRef={setNodeRef}
      style={{ transform: CSS.Translate.toString(transform), transition }}
      placeholder={isDragging}
      handle={draggable ? { ref: setActivatorNodeRef, props: { ...attributes, ...listeners } } : null}
    />
  );
}
