// The add / edit dialog of a life area: a name and one colour of the palette.
import { useEffect, useRef, useState, type FormEvent } from "react";
import { Dialog } from "radix-ui";
import type { Area, AreaInput } from "@front/core/api/types";
import { fieldErrorsOf } from "@front/core/api/errors";
import { colorName } from "@front/catalogue/colorNames";
import { COLOR_PALETTE, DEFAULT_COLOR } from "@front/catalogue/palette";
import { Button } from "@front/ui/button";
import { cn } from "@front/ui/cn";
import { firstFieldError, validateAreaName } from "./areaRules";

export interface AreaDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  /** The area to edit; none for a new one. */
  area?: Area | null;
  onSubmit(input: Required<AreaInput>): Promise<unknown>;
}

export function AreaDialog({ open, onOpenChange, area, onSubmit }: AreaDialogProps) {
  const [name, setName] = useState("");
  const [color, setColor] = useState(DEFAULT_COLOR);
  const [touched, setTouched] = useState(false);
  const [submitted, setSubmitted] = useState(false);
  const [serverError, setServerError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const wasOpen = useRef(false);

  // Start from the area (or blank) each time the dialog opens, never while it stays open.
  useEffect(() => {
    if (open && !wasOpen.current) {
      setName(area?.name ?? "");
      setColor(area?.color || DEFAULT_COLOR);
      setTouched(false);
      setSubmitted(false);
      setServerError(null);
      setSaving(false);
    }
    wasOpen.current = open;
  }, [open, area]);

  const editing = Boolean(area);
  const error = touched || submitted ? (validateAreaName(name) ?? serverError) : null;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setSubmitted(true);
    setServerError(null);
    if (validateAreaName(name) || saving) return;
    setSaving(true);
    try {
      await onSubmit({ name, color });
      onOpenChange(false);
    } catch (failure) {
      setServerError(firstFieldError(fieldErrorsOf(failure), "name"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
        <Dialog.Content
          data-testid="area-dialog"
          className="fixed top-1/2 left-1/2 z-50 max-h-[90vh] w-[min(92vw,28rem)] -translate-x-1/2 -translate-y-1/2 overflow-y-auto rounded-xl border border-border bg-card p-6 text-card-foreground shadow-lg"
        >
          <Dialog.Title className="text-lg font-semibold">{editing ? "Edit Area" : "Add New Area"}</Dialog.Title>
          <Dialog.Description className="mt-1 text-sm text-muted-foreground">
            {editing ? "Update area settings" : "Define a new area of your life"}
          </Dialog.Description>
          <form onSubmit={submit} noValidate className="mt-5 flex flex-col gap-5">
            <div className="flex flex-col gap-1.5">
              <label htmlFor="area-name" className="text-sm font-medium">
                Area Name
              </label>
              <input
                id="area-name"
                data-testid="area-name-input"
                value={name}
                required
                aria-invalid={error ? true : undefined}
                aria-describedby={error ? "area-name-error" : undefined}
                placeholder="e.g., Sleep, Work, Exercise"
                onChange={(e) => setName(e.target.value)}
                onBlur={() => setTouched(true)}
                className={cn(
                  "h-10 rounded-md border bg-background px-3 text-sm text-foreground outline-none focus-visible:ring-[3px] focus-visible:ring-primary/40",
                  error ? "border-destructive" : "border-border",
                )}
              />
              {error ? (
                <p id="area-name-error" role="alert" className="text-sm text-red-600 dark:text-red-400">
                  {error}
                </p>
              ) : null}
            </div>
            <fieldset className="flex flex-col gap-2">
              <legend className="mb-2 text-sm font-medium">Color</legend>
              <div className="flex flex-wrap gap-2">
                {COLOR_PALETTE.map((hex) => (
                  <button
                    key={hex}
                    type="button"
                    aria-label={`Select color ${colorName(hex)}`}
                    aria-pressed={hex === color}
                    onClick={() => setColor(hex)}
                    className={cn(
                      "size-7 rounded-full outline-none transition-transform hover:scale-110 focus-visible:ring-[3px] focus-visible:ring-primary/60 focus-visible:ring-offset-2 focus-visible:ring-offset-card",
                      hex === color && "ring-2 ring-foreground ring-offset-2 ring-offset-card",
                    )}
                    style={{ backgroundColor: hex }}
                  />
                ))}
              </div>
            </fieldset>
            <div className="flex justify-end gap-2">
              <Button type="button" variant="outline" onClick={() => onOpenChange(false)}>
                Cancel
              </Button>
              <Button type="submit" data-testid="area-submit" disabled={saving}>
                {editing ? "Update" : "Add"} Area
              </Button>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
