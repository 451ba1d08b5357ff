// The catalogue's add, edit and delete dialogs as the tracking page opens them; their code loads
// the first time one opens, so the board itself stays light.
import { lazy, memo, Suspense, useState, useEffect } from "react";
import type { Activity } from "@front/core/api/types";

export type DialogTarget =
  { kind: "add" } | { kind: "edit"; activity: Activity } | { kind: "delete"; activity: Activity } | null;

const ActivityFormDialog = lazy(() =>
  import("@front/catalogue/form/ActivityFormDialog").then((m) => ({ default: m.ActivityFormDialog })),
);
const DeleteActivityDialog = lazy(() =>
  import("@front/catalogue/form/DeleteActivityDialog").then((m) => ({ default: m.DeleteActivityDialog })),
);

// Memoised: once opened, a dialog stays mounted, and a tap that redraws the page must not redraw it.
export const TrackDialogs = memo(function TrackDialogs({ target, onClose }: { target: DialogTarget; onClose(): void }) {
  // Once loaded the dialogs stay mounted so they can play their closing animation.
  const [formUsed, setFormUsed] = useState(false);
  const [deleteUsed, setDeleteUsed] = useState(false);
  useEffect(() => {
    if (target?.kind === "add" || target?.kind === "edit") setFormUsed(true);
    if (target?.kind === "delete") setDeleteUsed(true);
  }, [target]);
  const close = (open: boolean) => {
    if (!open) onClose();
  };
  const formOpen = target?.kind === "add" || target?.kind === "edit";
  return (
    <Suspense fallback={null}>
      {(formUsed || formOpen) && (
        <ActivityFormDialog
          open={formOpen}
          onOpenChange={close}
          activity={target?.kind === "edit" ? target.activity : null}
          hideTrackable
        />
      )}
      {(deleteUsed || target?.kind === "delete") && (
        <DeleteActivityDialog
          open={target?.kind === "delete"}
          onOpenChange={close}
          activity={target?.kind === "delete" ? target.activity : null}
          variant="tracking"
        />
      )}
    </Suspense>
  );
});
