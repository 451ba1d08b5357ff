// The list of life areas: empty state, the sortable grid of cards, and the add/edit/delete dialogs.
import { useEffect, useRef, useState } from "react";
import {
  closestCenter,
  DndContext,
  DragOverlay,
  KeyboardSensor,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
  type DragStartEvent,
} from "@dnd-kit/core";
import { rectSortingStrategy, SortableContext } from "@dnd-kit/sortable";
import { Plus } from "lucide-react";
import type { Area } from "@front/core/api/types";
import type { AreasAccessor } from "@front/catalogue/cache/useAreas";
import { Button } from "@front/ui/button";
import { AreaCardView, SortableAreaCard } from "./AreaCard";
import { AreaDialog } from "./AreaDialog";
import { DeleteAreaDialog } from "./DeleteAreaDialog";
import { OFFLINE_HINT, OfflineHint } from "./OfflineHint";
import { listKeyboardCoordinates, reorderAnnouncements } from "./reorderKeys";
import { announce, mountAnnouncer } from "@front/ui/announcer";

/** Pointer travel before a press on the handle becomes a drag, so clicks stay clicks. */
export const DRAG_ACTIVATION_PX = 8;

export interface AreaManagerProps {
  accessor: Pick<AreasAccessor, "areas" | "addArea" | "updateArea" | "deleteArea" | "reorderArea">;
  online: boolean;
}

export function AreaManager({ accessor, online }: AreaManagerProps) {
  const { areas } = accessor;
  const [dialog, setDialog] = useState<{ open: boolean; area: Area | null }>({ open: false, area: null });
  const [deleting, setDeleting] = useState<Area | null>(null);
  const [dragged, setDragged] = useState<Area | null>(null);
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: DRAG_ACTIVATION_PX } }),
    useSensor(KeyboardSensor, { coordinateGetter: listKeyboardCoordinates }),
  );
  // One set of announcements for the manager's life: it remembers where the lifted card is over.
  const shownAreas = useRef(areas);
  useEffect(() => {
    shownAreas.current = areas;
  }, [areas]);
  useEffect(() => void mountAnnouncer(), []);
  const [announcements] = useState(() =>
    reorderAnnouncements(
      (id) => shownAreas.current.find((a) => a.id === id)?.name ?? "area",
      () => shownAreas.current.map((a) => a.id),
      announce,
    ),
  );

  const openAdd = () => setDialog({ open: true, area: null });
  const actions = {
    online,
    onEdit: (area: Area) => setDialog({ open: true, area }),
    onDelete: (area: Area) => setDeleting(area),
  };

  const onDragStart = ({ active }: DragStartEvent) => setDragged(areas.find((a) => a.id === active.id) ?? null);
  const onDragEnd = ({ active, over }: DragEndEvent) => {
    setDragged(null);
    if (!over || active.id === over.id) return;
    const to = areas.findIndex((a) => a.id === over.id);
    if (to < 0) return;
    // The cache moves the card at once and puts it back if the service refuses.
    accessor
      .reorderArea(Number(active.id), to)
      .catch((error: unknown) => console.error("Failed to reorder area:", error));
  };

  const addButton = (label: string) => (
    <div className="flex flex-col items-start gap-1">
      <Button data-testid="add-area" onClick={openAdd} disabled={!online} title={online ? undefined : OFFLINE_HINT}>
        <Plus aria-hidden /> {label}
      </Button>
      {!online ? <OfflineHint /> : null}
    </div>
  );

  return (
    <div className="flex flex-col gap-4">
      {areas.length === 0 ? (
        <section className="flex flex-col items-center gap-3 rounded-xl border border-border bg-card p-8 text-center text-card-foreground shadow-sm">
          <h2 className="text-lg font-semibold">No Life Areas Created Yet</h2>
          <p className="max-w-md text-sm text-muted-foreground">
            Start by adding your first life area to begin organizing your time and priorities effectively.
          </p>
          <div className="mt-2">{addButton("Add Your First Area")}</div>
        </section>
      ) : (
        <>
          {addButton("Add New Area")}
          <DndContext
            sensors={sensors}
            collisionDetection={closestCenter}
            accessibility={{
              announcements,
              screenReaderInstructions: {
                draggable:
                  "To move an area, press Space or Enter, move it with the arrow keys, then press Space or Enter to drop it there, or Escape to cancel.",
              },
            }}
            onDragStart={onDragStart}
            onDragEnd={onDragEnd}
            onDragCancel={() => setDragged(null)}
          >
            <SortableContext items={areas.map((a) => a.id)} strategy={rectSortingStrategy}>
              {/* role="list": WebKit drops the list role of a list drawn without bullets. */}
              <ul role="list" aria-label="Life areas" className="grid grid-cols-1 gap-3 md:grid-cols-2 lg:grid-cols-3">
                {areas.map((area) => (
                  <li key={area.id}>
                    <SortableAreaCard area={area} draggable={online} {...actions} />
                  </li>
                ))}
              </ul>
            </SortableContext>
            <DragOverlay>{dragged ? <AreaCardView area={dragged} {...actions} raised /> : null}</DragOverlay>
          </DndContext>
        </>
      )}
      <AreaDialog
        open={dialog.open}
        area={dialog.area}
        onOpenChange={(open) => setDialog((d) => ({ ...d, open }))}
        onSubmit={(input) => (dialog.area ? accessor.updateArea(dialog.area.id, input) : accessor.addArea(input))}
      />
      <DeleteAreaDialog
        area={deleting}
        onClose={() => setDeleting(null)}
        onDelete={(area) => accessor.deleteArea(area.id)}
      />
    </div>
  );
}
