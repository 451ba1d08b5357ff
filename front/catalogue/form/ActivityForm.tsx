// The add / edit activity dialog: icon, name, parent, trackability with area shares, and a goal.
import { Suspense, lazy, useEffect, useId, useRef, useState, type FormEvent } from "react";
import { Dialog } from "radix-ui";
import type { Activity, ActivityInput, Area } from "@front/core/api/types";
import { errorMessage, fieldErrorsOf } from "@front/core/api/errors";
import { useIsOnline } from "@front/core/stores/ConnectivityState";
import { ActivityIcon } from "@front/catalogue/icons/ActivityIcon";
import { OfflineHint } from "@front/catalogue/areas/OfflineHint";
import { ActivitySelector } from "@front/catalogue/selector/ActivitySelector";
import { descendantIds } from "@front/catalogue/selector/choices";
import { GoalSection } from "@front/catalogue/goals/GoalSection";
import { Button } from "@front/ui/button";
import { Spinner } from "@front/ui/Spinner";
import { cn } from "@front/ui/cn";
import { PRIMARY_ACTION_TONE } from "./actionTones";
import { TrackableSection } from "./TrackableSection";
import {
  FIELD_ORDER,
  buildActivityInput,
  initialFormState,
  serverFieldErrors,
  validateForm,
  type ActivityFormState,
  type FormErrors,
  type FormField,
} from "./formState";

const IconPicker = lazy(() => import("@front/catalogue/icons/IconPicker").then((m) => ({ default: m.IconPicker })));

/** Delay before the first error is scrolled into view, so expanded sections have been drawn. */
export const SCROLL_TO_ERROR_MS = 250;

export interface ActivityFormProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  /** The activity to edit; none for a new one. */
  activity?: Activity | null;
  /** Parent of a new activity. */
  initialParentId?: number | null;
  activities: Activity[];
  areas: Area[];
  usesAreas: boolean;
  /** Hides the trackable section (as on the tracking page); trackability and shares are sent as held. */
  hideTrackable?: boolean;
  /** Saves; a rejection keeps the dialog open and shows the failure's field errors. */
  onSubmit(input: ActivityInput, id: number | null): Promise<unknown>;
}

export function ActivityForm(props: ActivityFormProps) {
  const { open, activity, activities, areas, usesAreas, hideTrackable = false } = props;
  const online = useIsOnline();
  const ids = useId();
  const [state, setState] = useState<ActivityFormState>(() =>
    initialFormState(activity, { parent_id: props.initialParentId }),
  );
  const [errors, setErrors] = useState<FormErrors>({});
  const [touched, setTouched] = useState<Set<FormField>>(new Set());
  const [submitted, setSubmitted] = useState(false);
  const [saving, setSaving] = useState(false);
  const [saveFailure, setSaveFailure] = useState<string | null>(null);
  const [view, setView] = useState<"form" | "icon">("form");
  // The form is drawn anew when the picker closes; the keyboard goes back to the icon button.
  const iconButtonRef = useRef<HTMLButtonElement>(null);
  const backFromPicker = useRef(false);
  useEffect(() => {
    if (view !== "form" || !backFromPicker.current) return;
    backFromPicker.current = false;
    iconButtonRef.current?.focus();
  }, [view]);
  const [areasOpen, setAreasOpen] = useState(!activity);
  const wasOpen = useRef(false);
  const formRef = useRef<HTMLFormElement>(null);

  // Start afresh only when the dialog opens, so a re-render while open keeps what was typed.
  useEffect(() => {
    if (open && !wasOpen.current) {
      setState(initialFormState(activity, { parent_id: props.initialParentId }));
      setErrors({});
      setTouched(new Set());
      setSubmitted(false);
      setSaving(false);
      setSaveFailure(null);
      setView("form");
      setAreasOpen(!activity);
    }
    wasOpen.current = open;
  }, [open, activity, props.initialParentId]);

  const mode = { usesAreas, hideTrackable };
  const shown = (field: FormField) => (touched.has(field) || submitted ? errors[field] : undefined);

  const update = (patch: Partial<ActivityFormState>, clear?: FormField) => {
    const next = { ...state, ...patch };
    setState(next);
    // Once a save was tried, errors follow the edits so a fixed field stops complaining.
    const drop = (found: FormErrors) => {
      if (!clear) return found;
      const { [clear]: _gone, ...rest } = found;
      return rest;
    };
    if (submitted) setErrors(drop(validateForm(next, mode)));
    else if (clear) setErrors(drop);
  };

  const scrollToFirstError = (found: FormErrors) => {
    setTimeout(() => {
      const field = FIELD_ORDER.find((f) => found[f]);
      const target = field && formRef.current?.querySelector<HTMLElement>(`[data-error-field="${field}"]`);
      target?.scrollIntoView?.({ behavior: "smooth", block: "center" });
    }, SCROLL_TO_ERROR_MS);
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (saving || !online) return;
    setSubmitted(true);
    const found = validateForm(state, mode);
    setErrors(found);
    if (Object.keys(found).length > 0) {
      if (found.assignments && state.trackableEnabled) setAreasOpen(true);
      scrollToFirstError(found);
      return;
    }
    setSaving(true);
    setSaveFailure(null);
    try {
      await props.onSubmit(buildActivityInput(state, mode), activity?.id ?? null);
      props.onOpenChange(false);
    } catch (failure) {
      const fields = fieldErrorsOf(failure);
      if (fields) {
        const fromService = serverFieldErrors(fields);
        setErrors(fromService);
        setTouched(new Set(FIELD_ORDER));
        if (fromService.assignments && state.trackableEnabled) setAreasOpen(true);
        scrollToFirstError(fromService);
        // A body the form cannot place (a bare "detail") would otherwise fail without a word.
        if (Object.keys(fromService).length === 0) setSaveFailure(errorMessage(failure) ?? "Failed to save activity");
      }
    } finally {
      setSaving(false);
    }
  };

  const editing = Boolean(activity);
  const closePicker = () => {
    backFromPicker.current = true;
    setView("form");
  };
  const excluded = activity ? [activity.id, ...descendantIds(activities, activity.id)] : [];
  const description = editing
    ? "Update activity settings"
    : usesAreas
      ? "Create a new activity with area assignments"
      : "Create a new activity to track your time";
  const errorId = (field: FormField) => `${ids}-${field}-error`;

  return (
    <Dialog.Root open={open} onOpenChange={(next) => !saving && props.onOpenChange(next)}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
        <Dialog.Content
          data-testid="activity-form"
          className="fixed top-1/2 left-1/2 z-50 flex max-h-[90vh] w-[min(94vw,32rem)] -translate-x-1/2 -translate-y-1/2 flex-col overflow-hidden rounded-xl border border-border bg-card text-card-foreground shadow-lg"
          onEscapeKeyDown={(e) => {
            if (view === "icon") {
              e.preventDefault();
              closePicker();
            }
          }}
        >
          {view === "icon" ? (
            <Suspense
              fallback={
                <div role="status" className="flex h-64 items-center justify-center">
                  <Spinner className="size-6 text-muted-foreground" />
                  <Dialog.Title className="sr-only">Select Icon or Emoji</Dialog.Title>
                </div>
              }
            >
              <Dialog.Title className="sr-only">Select Icon or Emoji</Dialog.Title>
              <Dialog.Description className="sr-only">Choose the activity's icon</Dialog.Description>
              <IconPicker
                value={state.icon}
                color={state.iconColor}
                onColorChange={(iconColor: string) => setState((s) => ({ ...s, iconColor }))}
                onSelect={(icon: string) => {
                  setState((s) => ({ ...s, icon }));
                  closePicker();
                }}
                onClose={closePicker}
              />
            </Suspense>
          ) : (
            <form ref={formRef} onSubmit={submit} noValidate className="flex min-h-0 flex-col">
              <div className="px-6 pt-6">
                <Dialog.Title className="text-lg font-semibold">
                  {editing ? "Edit Activity" : "Add New Activity"}
                </Dialog.Title>
                <Dialog.Description className="mt-1 text-sm text-muted-foreground">{description}</Dialog.Description>
              </div>
              <div className="flex min-h-0 flex-col gap-4 overflow-y-auto px-6 py-5">
                <div className="flex items-end gap-3">
                  <div className="flex flex-col gap-1.5">
                    <span className="text-sm font-medium" id={`${ids}-icon`}>
                      Icon
                    </span>
                    <button
                      type="button"
                      aria-labelledby={`${ids}-icon`}
                      aria-describedby={`${ids}-icon-hint`}
                      ref={iconButtonRef}
                      onClick={() => setView("icon")}
                      className="flex size-12 items-center justify-center rounded-lg border border-input bg-background text-2xl outline-none hover:bg-muted focus-visible:ring-[3px] focus-visible:ring-primary/40"
                    >
                      <ActivityIcon icon={state.icon} color={state.iconColor} place="form" size={24} />
                    </button>
                    <span id={`${ids}-icon-hint`} className="sr-only">
                      {state.icon ? "Change icon" : "Choose an icon"}
                    </span>
                  </div>
                  {state.icon && (
                    <Button
                      type="button"
                      variant="ghost"
                      size="sm"
                      onClick={() => setState((s) => ({ ...s, icon: "" }))}
                    >
                      Remove icon
                    </Button>
                  )}
                </div>

                <div className="flex flex-col gap-1.5" data-field="name">
                  <label htmlFor={`${ids}-name`} className="text-sm font-medium">
                    Activity Name
                  </label>
                  <input
                    id={`${ids}-name`}
                    value={state.name}
                    placeholder="e.g., Play Tennis"
                    required
                    aria-invalid={Boolean(shown("name"))}
                    aria-describedby={shown("name") ? errorId("name") : undefined}
                    onChange={(e) => update({ name: e.target.value })}
                    onBlur={() => {
                      setTouched((t) => new Set(t).add("name"));
                      setErrors(validateForm(state, mode));
                    }}
                    className={cn(
                      "h-9 rounded-md border border-input bg-background px-3 text-sm outline-none focus-visible:ring-[3px] focus-visible:ring-primary/40",
                      shown("name") && "border-red-500",
                    )}
                  />
                  {shown("name") && (
                    <p
                      id={errorId("name")}
                      role="alert"
                      data-error-field="name"
                      className="text-sm text-red-600 dark:text-red-400"
                    >
                      {shown("name")}
                    </p>
                  )}
                </div>

                <div className="flex flex-col gap-1.5">
                  <label htmlFor={`${ids}-parent`} className="text-sm font-medium">
                    Parent Activity
                  </label>
                  <ActivitySelector
                    id={`${ids}-parent`}
                    activities={activities}
                    value={state.parent_id}
                    onChange={(id) => update({ parent_id: id })}
                    excludedIds={excluded}
                    placeholder="None"
                    searchPlaceholder="Search parent..."
                    title="Parent activity"
                    showIcons
                    showNone
                  />
                </div>

                {shown("trackable") && (
                  <p role="alert" data-error-field="trackable" className="text-sm text-red-600 dark:text-red-400">
                    {shown("trackable")}
                  </p>
                )}
                {!hideTrackable && (
                  <TrackableSection
                    trackable={state.trackableEnabled}
                    onTrackableChange={(on) => update({ trackableEnabled: on })}
                    usesAreas={usesAreas}
                    rows={state.assignments}
                    areas={areas}
                    onRowsChange={(rows) => update({ assignments: rows }, "assignments")}
                    expanded={areasOpen}
                    onExpandedChange={setAreasOpen}
                    error={shown("assignments")}
                    errorId={errorId("assignments")}
                  />
                )}

                <GoalSection
                  state={state}
                  errorId={errorId("goal")}
                  error={shown("goal")}
                  onChange={(next, amountChanged) => update(next, amountChanged ? "goal" : undefined)}
                />
              </div>
              <div className="flex flex-wrap items-center justify-end gap-2 border-t border-border px-6 py-4">
                {saveFailure && (
                  <p role="alert" className="mr-auto text-sm text-red-600 dark:text-red-400">
                    {saveFailure}
                  </p>
                )}
                {!online && <OfflineHint className="mr-auto" />}
                <Button type="button" variant="outline" disabled={saving} onClick={() => props.onOpenChange(false)}>
                  Cancel
                </Button>
                <Button
                  type="submit"
                  className={PRIMARY_ACTION_TONE}
                  disabled={saving || !online}
                  title={online ? undefined : "Not available offline"}
                >
                  {saving && <Spinner />}
                  {editing ? "Update" : "Add"} Activity
                </Button>
              </div>
            </form>
          )}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
