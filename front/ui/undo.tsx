// Undo and redo of the user's changes (edits of the day, deletions from the catalogue): the toast
// after a change with its "Undo" button, Ctrl+Z and Ctrl+Shift+Z on the pages that make them, and
// the way an undo's answer reaches what is shown (the live channel brings it to every other device).
import { useCallback, useContext, useEffect, useMemo } from "react";
import { apiClient } from "@front/core/api/ApiClient";
import { isSessionExpiredError } from "@front/core/api/errors";
import { userFacingMessage } from "@front/core/api/messages";
import type { UndoResult } from "@front/core/api/types";
import { dataCache } from "@front/core/cache/DataCache";
import { connectivityState } from "@front/core/stores/ConnectivityState";
import { TimeTrackingContext } from "@front/core/tracking/useTimeTracking";
import { useToast, type ToastAction, type ToastContextValue } from "./toast";

/** How long the toast with "Undo" stays: at least the 8 seconds it promises. */
export const UNDO_TOAST_MS = 10000;
export const OFFLINE_REASON = "Not available offline";

type ShowToast = ToastContextValue["showToast"];
type Listener = (answer: UndoResult) => void;
const listeners = new Set<Listener>();

/** Lets a shown day take an undo's answer at once, whether or not the live channel is up. */
export function onEntriesRestored(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Undoes (or redoes) the last change and says so; `after` runs once the service has answered. */
export async function undoStep(redo: boolean, showToast: ShowToast, after?: () => void): Promise<void> {
  // Read at the moment of the press: the toast may have been shown while online.
  if (!connectivityState.isOnline()) return showToast(OFFLINE_REASON, "info");
  try {
    const answer = redo ? await apiClient.redoEdit() : await apiClient.undoEdit();
    listeners.forEach((listener) => listener(answer));
    // Activities, areas and tiles came back or went again: read them anew.
    if (answer.catalogue_changed) dataCache.refreshAll().catch(() => undefined);
    after?.();
    const again = {
      label: redo ? "Undo" : "Redo",
      onClick: () => void undoStep(!redo, showToast, after),
      offlineLabel: OFFLINE_REASON,
    };
    showToast(`${redo ? "Redone" : "Undone"}: ${answer.summary}`, "success", UNDO_TOAST_MS, again);
  } catch (error) {
    if (isSessionExpiredError(error)) return;
    showToast(userFacingMessage(error) ?? "The edit could not be undone.", "error");
  }
}

/** The "Undo" button of the toast after a change. */
export const undoButton = (showToast: ShowToast, after?: () => void): ToastAction => ({
  label: "Undo",
  onClick: () => void undoStep(false, showToast, after),
  offlineLabel: OFFLINE_REASON,
});

export interface UndoActions {
  /** The toast after an edit: what happened, with "Undo". */
  offerUndo(message: string): void;
  undo(): Promise<void>;
  redo(): Promise<void>;
}

export function useUndo(): UndoActions {
  const { showToast } = useToast();
  // The running entry may have come back or gone; pages outside the tracking provider skip this.
  const tracking = useContext(TimeTrackingContext);
  const after = useCallback(() => void tracking?.store.refreshCurrentTracking().catch(() => undefined), [tracking]);

  const undo = useCallback(() => undoStep(false, showToast, after), [showToast, after]);
  const redo = useCallback(() => undoStep(true, showToast, after), [showToast, after]);
  const offerUndo = useCallback(
    (message: string) => showToast(message, "success", UNDO_TOAST_MS, undoButton(showToast, after)),
    [showToast, after],
  );
  return useMemo(() => ({ offerUndo, undo, redo }), [offerUndo, undo, redo]);
}

function typingInto(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName);
}

/** Ctrl+Z undoes and Ctrl+Shift+Z redoes the last change, except while typing in a field. */
export function useUndoKeys(): void {
  const { undo, redo } = useUndo();
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey || event.key.toLowerCase() !== "z") return;
      if (typingInto(event.target) || event.repeat) return;
      event.preventDefault();
      void (event.shiftKey ? redo() : undo());
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [undo, redo]);
}
