// The activity form wired to the shared catalogue: saves through the activities accessor, which
// toasts the outcome, and reads the areas and the profile's life-areas setting.
import type { Activity, ActivityInput } from "@front/core/api/types";
import { useActivities } from "@front/catalogue/cache/useActivities";
import { useAreas } from "@front/catalogue/cache/useAreas";
import { useAuth } from "@front/core/session/useAuth";
import { usesLifeAreas } from "@front/catalogue/areas/areaRules";
import { ActivityForm } from "./ActivityForm";

export interface ActivityFormDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  /** The activity to edit; none for a new one. */
  activity?: Activity | null;
  /** Starting values of a new activity. */
  defaults?: { parent_id?: number | null };
  onSaved?(activity: Activity): void;
  /** Hides the trackable section, as the tracking page does. */
  hideTrackable?: boolean;
}

export function ActivityFormDialog({
  open,
  onOpenChange,
  activity,
  defaults,
  onSaved,
  hideTrackable,
}: ActivityFormDialogProps) {
  const { activities, addActivity, updateActivity } = useActivities();
  const { areas } = useAreas();
  const { user } = useAuth();

  const submit = async (input: ActivityInput, id: number | null) => {
    const saved = id === null ? await addActivity(input) : await updateActivity(id, input);
    onSaved?.(saved);
    return saved;
  };

  return (
    <ActivityForm
      open={open}
      onOpenChange={onOpenChange}
      activity={activity}
      initialParentId={defaults?.parent_id ?? null}
      activities={activities}
      areas={areas}
      usesAreas={usesLifeAreas(user)}
      hideTrackable={hideTrackable}
      onSubmit={submit}
    />
  );
}
