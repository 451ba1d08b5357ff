import type { Activity, Area } from "@front/core/api/types";
import type { TrackPeriod } from "../periodData";

/** What the tracking page hands every activity view. */
export interface ActivityViewProps {
  /** Activities with `todayTrackedTime` and `goal` already adjusted to the chosen period. */
  activities: Activity[];
  areas: Area[];
  useAreas: boolean;
  /** Asks for a new activity (tiles only). */
  onAdd?: () => void;
  onEdit?: (activity: Activity) => void;
  onDelete?: (activity: Activity) => void;
  /** Offline, controls that change the service's data are disabled. */
  offline?: boolean;
  /** The period the times are for; "day" when not given. */
  period?: TrackPeriod;
}
