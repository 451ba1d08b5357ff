// Deleting an activity: confirm, ask the service to delete only if it has no time entries, and
// when it has some, let the user keep them (soft) or delete them too (hard).
import { useEffect, useRef, useState, type ReactNode } from "react";
import { Dialog } from "radix-ui";
import type { Activity, DeleteActivityMode } from "@front/core/api/types";
import { fieldErrorsOf } from "@front/core/api/errors";
import { Button } from "@front/ui/button";
import { Spinner } from "@front/ui/Spinner";
import { OfflineHint } from "@front/catalogue/areas/OfflineHint";
import { DANGER_ACTION_TONE } from "./actionTones";

/** "settings": the activities page's words; "tracking": the tracking page's. */
export type DeleteDialogVariant = "settings" | "tracking";

export interface DeleteActivityFlowProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  activity: Pick<Activity, "id" | "name"> | null;
  variant?: DeleteDialogVariant;
  online?: boolean;
  deleteActivity(id: number, mode: DeleteActivityMode): Promise<void>;
  /** Called after the activity is gone; not awaited. */
  onDeleted?(mode: DeleteActivityMode): void;
}

type Step = "confirm" | "choose";

export function entryCountOf(error: unknown): number | null {
  const count = fieldErrorsOf(error)?.time_entry_count;
  return typeof count === "number" && Number.isFinite(count) ? count : null;
}

const entries = (n: number) => `${n} time ${n === 1 ? "entry" : "entries"}`;

export function DeleteActivityFlow({
  open,
  onOpenChange,
  activity,
  variant = "settings",
  online = true,
  deleteActivity,
  onDeleted,
}: DeleteActivityFlowProps) {
  const [step, setStep] = useState<Step>("confirm");
  const [count, setCount] = useState(0);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const wasOpen = useRef(false);
  const tracking = variant === "tracking";

  useEffect(() => {
    if (open && !wasOpen.current) {
      setStep("confirm");
      setCount(0);
      setBusy(false);
      setMessage(null);
    }
    wasOpen.current = open;
  }, [open]);

  const close = (next: boolean) => {
    if (next) return onOpenChange(true);
    // On the tracking page the dialog stays while a request runs.
    if (busy && tracking) return;
    setMessage(null);
    onOpenChange(false);
  };

  const run = async (mode: DeleteActivityMode) => {
    if (!activity || busy) return;
    setBusy(true);
    setMessage(null);
    try {
      await deleteActivity(activity.id, mode);
      setBusy(false);
      onOpenChange(false);
      onDeleted?.(mode);
    } catch (error) {
      setBusy(false);
      const n = mode === "check" ? entryCountOf(error) : null;
      if (n !== null) {
        setCount(n);
        setStep("choose");
      } else if (mode === "check") {
        if (tracking) setMessage("Could not delete activity. Please try again.");
        else onOpenChange(false);
      } else if (tracking) {
        setMessage(
          mode === "soft"
            ? "Could not remove activity. Please try again."
            : "Could not delete activity. Please try again.",
        );
      }
    }
  };

  const name = activity?.name ?? "";
  const quoted = tracking ? <strong>{name}</strong> : <strong>&quot;{name}&quot;</strong>;
  const disabled = busy || !online;

  // The failure line and the button row under both questions; Cancel comes first.
  const footer = (children: ReactNode) => (
    <>
      {message && (
        <p role="alert" className="mt-3 text-sm text-red-600 dark:text-red-400">
          {message}
        </p>
      )}
      <div className="mt-6 flex flex-wrap items-center justify-end gap-2">
        {!online && <OfflineHint className="mr-auto" />}
        <Button variant="outline" disabled={busy && tracking} onClick={() => close(false)}>
          Cancel
        </Button>
        {children}
      </div>
    </>
  );

  return (
    <Dialog.Root open={open} onOpenChange={close}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
        <Dialog.Content
          data-testid="delete-activity-dialog"
          className="fixed top-1/2 left-1/2 z-50 w-[min(92vw,28rem)] -translate-x-1/2 -translate-y-1/2 rounded-xl border border-border bg-card p-6 text-card-foreground shadow-lg"
          onEscapeKeyDown={(e) => busy && tracking && e.preventDefault()}
          onPointerDownOutside={(e) => busy && tracking && e.preventDefault()}
        >
          <Dialog.Title className="text-lg font-semibold">
            {tracking ? "Delete activity?" : "Delete Activity"}
          </Dialog.Title>
          {!tracking && <p className="mt-0.5 text-sm text-muted-foreground">This action cannot be undone</p>}

          {busy && !tracking ? (
            <div role="status" className="mt-6 flex flex-col items-center gap-3 py-4">
              <Spinner className="size-6 text-primary" />
              <Dialog.Description className="text-sm text-muted-foreground">Deleting activity...</Dialog.Description>
            </div>
          ) : step === "confirm" ? (
            <>
              <Dialog.Description className="mt-4 text-sm">
                This will permanently delete {quoted}. This cannot be undone.
              </Dialog.Description>
              {footer(
                <Button
                  variant="destructive"
                  className={DANGER_ACTION_TONE}
                  disabled={disabled}
                  onClick={() => void run("check")}
                >
                  Delete
                </Button>,
              )}
            </>
          ) : (
            <>
              <Dialog.Description asChild>
                <div className="mt-4 flex flex-col gap-2 text-sm">
                  {tracking ? (
                    <p>
                      {quoted} has {entries(count)}. Choose how to remove it.
                    </p>
                  ) : (
                    <>
                      <p>
                        Activity {quoted} has {entries(count)}.
                      </p>
                      <p>Choose how to remove it:</p>
                    </>
                  )}
                </div>
              </Dialog.Description>
              <ul className="mt-3 flex flex-col gap-2 text-sm text-muted-foreground">
                <li>
                  <strong className="text-foreground">Remove activity only</strong> — hides it and stops tracking, but
                  keeps its tracked time in your history and statistics.
                </li>
                <li>
                  <strong className="text-foreground">Remove activity &amp; time</strong> — permanently deletes the
                  activity and all its time entries. This cannot be undone.
                </li>
              </ul>
              {footer(
                <>
                  <Button variant="secondary" disabled={disabled} onClick={() => void run("soft")}>
                    Remove activity only
                  </Button>
                  <Button
                    variant="destructive"
                    className={DANGER_ACTION_TONE}
                    disabled={disabled}
                    onClick={() => void run("hard")}
                  >
                    Remove activity &amp; time
                  </Button>
                </>,
              )}
            </>
          )}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
