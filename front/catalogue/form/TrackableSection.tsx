// The "Trackable Activity" section: the switch, the subtitle that sums up the shares, and the
// assignment editor when life areas are in use.
import { useId } from "react";
import { ChevronDown } from "lucide-react";
import { Switch } from "@front/ui/switch";
import type { Area } from "@front/core/api/types";
import { cn } from "@front/ui/cn";
import { AreaDonut } from "./AreaDonut";
import { AssignmentEditor } from "./AssignmentEditor";
import { toAreaAssignments, validateAssignments, type AssignmentRow } from "./assignments";

export function trackableSubtitle(trackable: boolean, usesAreas: boolean, assigned: number): string {
  if (!trackable) return "Category or folder (not trackable)";
  if (!usesAreas) return "Can be time-tracked";
  if (assigned >= 1) return `${assigned} area${assigned === 1 ? "" : "s"} assigned`;
  return "Assign areas for time tracking";
}

export function TrackableSection({
  trackable,
  onTrackableChange,
  usesAreas,
  rows,
  areas,
  onRowsChange,
  expanded,
  onExpandedChange,
  error,
  errorId,
  disabled,
}: {
  trackable: boolean;
  onTrackableChange(on: boolean): void;
  usesAreas: boolean;
  rows: AssignmentRow[];
  areas: Area[];
  onRowsChange(rows: AssignmentRow[]): void;
  expanded: boolean;
  onExpandedChange(open: boolean): void;
  error?: string | null;
  errorId: string;
  disabled?: boolean;
}) {
  const switchId = useId();
  const bodyId = useId();
  const canExpand = trackable && usesAreas;
  const assigned = rows.filter((r) => r.area_id !== null).length;
  const preview = canExpand && !expanded && rows.length > 0 && validateAssignments(rows) === null;

  return (
    <section data-slot="trackable-section" className="rounded-lg border border-border p-3">
      <div className="flex items-center justify-between gap-3">
        <div className="min-w-0">
          <label htmlFor={switchId} className="text-sm font-semibold">
            Trackable Activity
          </label>
          <p className="text-xs text-muted-foreground">{trackableSubtitle(trackable, usesAreas, assigned)}</p>
        </div>
        <div className="flex items-center gap-2">
          {preview && <AreaDonut assignments={toAreaAssignments(rows)} areas={areas} size={32} />}
          <Switch id={switchId} checked={trackable} disabled={disabled} onCheckedChange={onTrackableChange} />
          {canExpand && (
            <button
              type="button"
              aria-expanded={expanded}
              aria-controls={bodyId}
              aria-label={expanded ? "Hide area assignments" : "Show area assignments"}
              onClick={() => onExpandedChange(!expanded)}
              className="rounded-md p-1 text-muted-foreground outline-none hover:bg-muted focus-visible:ring-[3px] focus-visible:ring-primary/40"
            >
              <ChevronDown aria-hidden className={cn("size-4 transition-transform", expanded && "rotate-180")} />
            </button>
          )}
        </div>
      </div>
      {canExpand && expanded && (
        <div id={bodyId} className="mt-3">
          <AssignmentEditor
            rows={rows}
            areas={areas}
            onChange={onRowsChange}
            error={error}
            errorId={errorId}
            disabled={disabled}
          />
        </div>
      )}
      {canExpand && !expanded && error && (
        <p
          id={errorId}
          role="alert"
          data-error-field="assignments"
          className="mt-2 text-sm text-red-600 dark:text-red-400"
        >
          {error}
        </p>
      )}
      {!trackable && usesAreas && (
        <p className="mt-2 text-xs text-muted-foreground">Enable tracking above to assign areas.</p>
      )}
    </section>
  );
}
