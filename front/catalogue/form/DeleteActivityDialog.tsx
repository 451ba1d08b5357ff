// The delete dialog wired to the shared catalogue and the running entry.
import type { Activity, DeleteActivityMode } from "@front/core/api/types";
import { useActivities } from "@front/catalogue/cache/useActivities";
import { useIsOnline } from "@front/core/stores/ConnectivityState";
import { useTimeTracking } from "@front/core/tracking/useTimeTracking";
import { DeleteActivityFlow, type DeleteDialogVariant } from "./DeleteActivityFlow";

export type { DeleteDialogVariant } from "./DeleteActivityFlow";

export interface DeleteActivityDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  activity: Pick<Activity, "id" | "name"> | null;
  variant?: DeleteDialogVariant;
  onDeleted?(mode: DeleteActivityMode): void;
}

export function DeleteActivityDialog({ onDeleted, ...props }: DeleteActivityDialogProps) {
  const { deleteActivity } = useActivities();
  const { refreshCurrentTracking } = useTimeTracking();
  const online = useIsOnline();
  return (
    <DeleteActivityFlow
      {...props}
      online={online}
      deleteActivity={deleteActivity}
      onDeleted={(mode) => {
        // The deleted activity may have been the running one.
        void refreshCurrentTracking().catch(() => undefined);
        onDeleted?.(mode);
      }}
    />
  );
}
