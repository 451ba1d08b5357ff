// The chosen view of the activities: the tiles board or one of the list views. Memoised: the views
// follow tracking themselves, so the page redrawing on a tap need not redraw them.
import { memo } from "react";
import { TilesBoard } from "../board/TilesBoard";
import { ActivityListViews } from "../lists/ActivityListViews";
import type { ActivityViewProps } from "../lists/viewProps";
import { cn } from "@front/ui/cn";
import type { TrackView } from "./trackPreferences";

export const ActivityViews = memo(function ActivityViews({
  view,
  dimmed,
  fullscreen = false,
  scrollContainer,
  onAdd,
  ...props
}: ActivityViewProps & {
  view: TrackView;
  dimmed: boolean;
  fullscreen?: boolean;
  scrollContainer?: () => HTMLElement | null;
}) {
  return (
    <div data-slot="activity-view" data-view={view} className={cn("transition-opacity", dimmed && "opacity-60")}>
      {view === "tiles" ? (
        <TilesBoard {...props} onAdd={onAdd} fullscreen={fullscreen} scrollContainer={scrollContainer} />
      ) : (
        <ActivityListViews {...props} mode={view} />
      )}
    </div>
  );
});
