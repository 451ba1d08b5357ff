// Asks before deleting an area; when the service refuses, the same panel says why.
import { useEffect, useState } from "react";
import { AlertDialog } from "radix-ui";
import type { Area } from "@front/core/api/types";
import { errorMessage } from "@front/core/api/errors";
import { Button } from "@front/ui/button";

export interface DeleteAreaDialogProps {
  /** The area asked about; none closes the dialog. */
  area: Area | null;
  onClose(): void;
  onDelete(area: Area): Promise<unknown>;
}

type Phase = { kind: "ask" } | { kind: "working" } | { kind: "refused"; message: string };

export function DeleteAreaDialog({ area, onClose, onDelete }: DeleteAreaDialogProps) {
  const [phase, setPhase] = useState<Phase>({ kind: "ask" });

  useEffect(() => {
    if (area) setPhase({ kind: "ask" });
  }, [area]);

  const confirm = async () => {
    if (!area) return;
    setPhase({ kind: "working" });
    try {
      await onDelete(area);
      onClose();
    } catch (error) {
      setPhase({ kind: "refused", message: errorMessage(error) ?? "Failed to delete area" });
    }
  };

  const refused = phase.kind === "refused";
  return (
    <AlertDialog.Root
      open={area !== null}
      onOpenChange={(open) => (!open && phase.kind !== "working" ? onClose() : undefined)}
    >
      <AlertDialog.Portal>
        <AlertDialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
        <AlertDialog.Content
          data-testid="delete-area-dialog"
          className="fixed top-1/2 left-1/2 z-50 w-[min(92vw,26rem)] -translate-x-1/2 -translate-y-1/2 rounded-xl border border-border bg-card p-6 text-card-foreground shadow-lg"
        >
          <AlertDialog.Title className="text-lg font-semibold">
            {refused ? "Cannot Delete Area" : "Delete Area"}
          </AlertDialog.Title>
          <AlertDialog.Description className="mt-1 text-sm text-muted-foreground">
            {refused ? "This area is in use" : "This action cannot be undone"}
          </AlertDialog.Description>
          <p className="mt-4 text-sm" data-testid="delete-area-message">
            {phase.kind === "refused" ? (
              phase.message
            ) : (
              <>
                Are you sure you want to delete <strong>&quot;{area?.name}&quot;</strong>? All associated data will be
                permanently removed.
              </>
            )}
          </p>
          <div className="mt-6 flex justify-end gap-2">
            {refused ? (
              <AlertDialog.Cancel asChild>
                <Button variant="outline">Close</Button>
              </AlertDialog.Cancel>
            ) : (
              <>
                <AlertDialog.Cancel asChild>
                  <Button variant="outline" disabled={phase.kind === "working"}>
                    Cancel
                  </Button>
                </AlertDialog.Cancel>
                <Button variant="destructive" disabled={phase.kind === "working"} onClick={() => void confirm()}>
                  Delete Area
                </Button>
              </>
            )}
          </div>
        </AlertDialog.Content>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
