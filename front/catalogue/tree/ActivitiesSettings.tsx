// "/settings/activities": the activity tree with its add, edit, delete and drag flows.
import { useState } from "react";
import { Plus } from "lucide-react";
import type { Activity } from "@front/core/api/types";
import { useActivities } from "@front/catalogue/cache/useActivities";
import { useAreas } from "@front/catalogue/cache/useAreas";
import { useAuth } from "@front/core/session/useAuth";
import { useIsOnline } from "@front/core/stores/ConnectivityState";
import { usesLifeAreas } from "@front/catalogue/areas/areaRules";
import { OFFLINE_HINT, OfflineHint } from "@front/catalogue/areas/OfflineHint";
import { ActivityFormDialog } from "@front/catalogue/form/ActivityFormDialog";
import { AreaDonut } from "@front/catalogue/form/AreaDonut";
import { DeleteActivityDialog } from "@front/catalogue/form/DeleteActivityDialog";
import { Button } from "@front/ui/button";
import { useUndoKeys } from "@front/ui/undo";
import { TooltipProvider } from "@front/ui/tooltip";
import { ActivityOptionsMenu } from "./ActivityOptionsMenu";
import { ActivityTreeEditor } from "./ActivityTreeEditor";

interface FormTarget {
  open: boolean;
  activity: Activity | null;
  parentId: number | null;
}

export function ActivitiesSettings() {
  const { user } = useAuth();
  const online = useIsOnline();
  const { activities, loadingActivities, reorderActivity } = useActivities();
  const { areas, loadingAreas } = useAreas();
  const usesAreas = usesLifeAreas(user);
  const [form, setForm] = useState<FormTarget>({ open: false, activity: null, parentId: null });
  const [deleting, setDeleting] = useState<Activity | null>(null);
  // Ctrl+Z takes back a deletion made here, as on the pages that edit the day.
  useUndoKeys();

  const openNew = (parentId: number | null) => setForm({ open: true, activity: null, parentId });

  const loading = (loadingActivities && activities.length === 0) || (loadingAreas && areas.length === 0);

  const addButton = (label: string) => (
    <div className="flex flex-col items-start gap-1">
      <Button
        data-testid="add-activity"
        onClick={() => openNew(null)}
        disabled={!online}
        title={online ? undefined : OFFLINE_HINT}
      >
        <Plus aria-hidden /> {label}
      </Button>
      {!online ? <OfflineHint /> : null}
    </div>
  );

  // The area rings show their shares in tooltips, here and in the form's preview.
  return (
    <TooltipProvider>
      <div className="flex flex-col gap-4">
        {/* The dialogs stay mounted while loading: their hooks load the lists again on every mount. */}
        {loading ? (
          <p role="status" className="text-sm text-muted-foreground">
            Loading activities...
          </p>
        ) : activities.length === 0 ? (
          <section className="flex flex-col items-center gap-3 rounded-xl border border-border bg-card p-8 text-center text-card-foreground shadow-sm">
            <h2 className="text-lg font-semibold">No Activities Created Yet</h2>
            <p className="max-w-md text-sm text-muted-foreground">
              Start by adding your first activity and assign it to your life areas with percentage distributions.
            </p>
            <div className="mt-2">{addButton("Add Your First Activity")}</div>
          </section>
        ) : (
          <>
            {addButton("Add New Activity")}
            <ActivityTreeEditor
              activities={activities}
              online={online}
              onReorder={reorderActivity}
              renderShares={(activity) =>
                usesAreas && activity.assignments.length > 0 ? (
                  <AreaDonut assignments={activity.assignments} areas={areas} size={24} />
                ) : null
              }
              renderOptions={(activity) => (
                <ActivityOptionsMenu
                  online={online}
                  onAddChild={() => openNew(activity.id)}
                  onEdit={() => setForm({ open: true, activity, parentId: null })}
                  onDelete={() => setDeleting(activity)}
                />
              )}
            />
          </>
        )}
        <ActivityFormDialog
          open={form.open}
          onOpenChange={(open) => setForm((f) => ({ ...f, open }))}
          activity={form.activity}
          defaults={{ parent_id: form.parentId }}
        />
        <DeleteActivityDialog
          open={deleting !== null}
          onOpenChange={(open) => (!open ? setDeleting(null) : undefined)}
          activity={deleting}
          variant="settings"
        />
      </div>
    </TooltipProvider>
  );
}
