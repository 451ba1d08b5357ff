import { useState } from "react";
import type { TimeEntry } from "@front/core/api/types";
import { Button } from "@front/ui/button";
import { TimelineDialog } from "./TimelineDialog";

/** Asks before an entry goes; a failure is logged and the dialog stays. */
export function DeleteEntryDialog({
  entry,
  onClose,
  onDelete,
}: {
  entry: TimeEntry | null;
  onClose(): void;
  onDelete(entry: TimeEntry): Promise<void>;
}) {
  const [busy, setBusy] = useState(false);
  const confirm = async () => {
    if (!entry) return;
    setBusy(true);
    try {
      await onDelete(entry);
      onClose();
    } catch (error) {
      console.error("Failed to delete entry:", error);
    } finally {
      setBusy(false);
    }
  };
  return (
    <TimelineDialog
      testId="delete-entry-dialog"
      open={entry !== null}
      onOpenChange={(open) => !open && !busy && onClose()}
      title="Delete Time Entry"
      description={`Are you sure you want to delete the entry for "${entry?.activity_name ?? ""}"?`}
      footer={
        <>
          <Button variant="outline" onClick={onClose} disabled={busy}>
            Cancel
          </Button>
          <Button variant="destructive" onClick={confirm} disabled={busy}>
            {busy ? "Deleting..." : "Delete Entry"}
          </Button>
        </>
      }
    />
  );
}
