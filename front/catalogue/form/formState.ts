// The activity form's state: how it starts, how it is checked, what is sent, and how the service's
// field errors land on it.

import type { Activity, ActivityInput } from "@front/core/api/types";
import { DEFAULT_COLOR } from "@front/catalogue/palette";
import { firstFieldError } from "@front/catalogue/areas/areaRules";
import { buildGoalInput, goalFormFrom, validateGoal, type GoalFormState } from "@front/catalogue/goals/goalForm";
import { toAreaAssignments, validateAssignments, type AssignmentRow } from "./assignments";

export interface ActivityFormState extends GoalFormState {
  name: string;
  icon: string;
  iconColor: string;
  parent_id: number | null;
  assignments: AssignmentRow[];
  trackableEnabled: boolean;
}

export type FormField = "name" | "assignments" | "goal" | "trackable";
export type FormErrors = Partial<Record<FormField, string>>;

export interface FormDefaults {
  parent_id?: number | null;
}

export function initialFormState(
  activity: Activity | null | undefined,
  defaults: FormDefaults = {},
): ActivityFormState {
  if (!activity) {
    return {
      name: "",
      icon: "",
      iconColor: DEFAULT_COLOR,
      parent_id: defaults.parent_id ?? null,
      assignments: [],
      trackableEnabled: true,
      ...goalFormFrom(null),
    };
  }
  return {
    name: activity.name,
    icon: activity.icon ?? "",
    iconColor: activity.icon_color ?? DEFAULT_COLOR,
    parent_id: activity.parent_id ?? null,
    assignments: (activity.assignments ?? []).map((a) => ({ area_id: a.area_id, percentage: a.percentage })),
    trackableEnabled: activity.trackable !== false,
    ...goalFormFrom(activity.goal),
  };
}

export function validateName(name: string): string | null {
  return name.trim() === "" ? "Name is required" : null;
}

export interface FormMode {
  usesAreas: boolean;
  /** The trackable section is hidden: trackability and shares are sent as they were. */
  hideTrackable?: boolean;
}

/**
 * Every error of the form. Shares are checked only where the user edits them (a trackable
 * activity, life areas in use, section shown), since an error there could not be seen or fixed.
 */
export function validateForm(state: ActivityFormState, mode: FormMode): FormErrors {
  const errors: FormErrors = {};
  const name = validateName(state.name);
  if (name) errors.name = name;
  if (state.trackableEnabled && mode.usesAreas && !mode.hideTrackable) {
    const assignments = validateAssignments(state.assignments);
    if (assignments) errors.assignments = assignments;
  }
  const goal = validateGoal(state);
  if (goal) errors.goal = goal;
  return errors;
}

export function buildActivityInput(state: ActivityFormState, mode: FormMode): ActivityInput {
  const icon = state.icon.trim();
  const shared = mode.hideTrackable || (state.trackableEnabled && mode.usesAreas);
  return {
    name: state.name,
    icon: icon === "" ? null : icon,
    icon_color: icon.startsWith("icon:") ? state.iconColor : null,
    parent_id: state.parent_id,
    trackable: state.trackableEnabled,
    assignments: shared ? toAreaAssignments(state.assignments) : [],
    goal: buildGoalInput(state),
  };
}

/** The service's field errors as form errors; a message about trackability becomes its error. */
export function serverFieldErrors(fields: Record<string, unknown>): FormErrors {
  const errors: FormErrors = {};
  for (const key of ["name", "assignments", "goal", "trackable"] as const) {
    const message = firstFieldError(fields, key);
    if (message) errors[key] = message;
  }
  for (const key of ["non_field_errors", "detail"]) {
    const message = firstFieldError(fields, key);
    if (message && message.toLowerCase().includes("trackable")) errors.trackable = message;
  }
  return errors;
}

/** Order in which errors appear on the form, for scrolling to the first one. */
export const FIELD_ORDER: FormField[] = ["name", "trackable", "assignments", "goal"];
