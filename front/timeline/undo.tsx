// Undo and redo of the day's edits: the toast after an edit with its "Undo" button, Ctrl+Z and
// Ctrl+Shift+Z on the pages that edit the day, and the way an undo's answer reaches the shown day
// (the live channel brings it to every other device).
import { useCallback, useEffect, useMemo } from "react";
import { apiClient } from "@front/core/api/ApiClient";
import { isSessionExpiredError } from "@front/core/api/errors";
import { userFacingMessage } from "@front/core/api/messages";
import type { UndoResult } from "@front/core/api/types";
import { connectivityState } from "@front/core/stores/ConnectivityState";
import { useTimeTracking } from "@front/core/tracking/useTimeTracking";
import { useToast } from "@front/ui/toast";

/** How long the toast with "Undo" stays: at least the 8 seconds it promises. */
export const UNDO_TOAST_MS = 10000;
export const OFFLINE_REASON = "Not available offline";

type Listener = (answer: UndoResult) => void;
const listeners = new Set<Listener>();

/** Lets a shown day take an undo's answer at once, whether or not the live channel is up. */
export function onEntriesRestored(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export interface UndoActions {
  /** The toast after an edit: what happened, with "Undo". */
  offerUndo(message: string): void;
  undo(): Promise<void>;
  redo(): Promise<void>;
}

export function useUndo(): UndoActions {
  const { showToast } = useToast();
  const tracking = useTimeTracking();

  const step = useCallback(
    async (redo: boolean): Promise<void> => {
      // Read at the moment of the press: the toast may have been shown while online.
      if (!connectivityState.isOnline()) {
        showToast(OFFLINE_REASON, "info");
        return;
      }
      try {
        const answer = redo ? await apiClient.redoEdit() : await apiClient.undoEdit();
        listeners.forEach((listener) => listener(answer));
        tracking.refreshCurrentTracking().catch(() => undefined);
        const again = { label: redo ? "Undo" : "Redo", onClick: () => void step(!redo), offlineLabel: OFFLINE_REASON };
        showToast(`${redo ? "Redone" : "Undone"}: ${answer.summary}`, "success", UNDO_TOAST_MS, again);
      } catch (error) {
        if (isSessionExpiredError(error)) return;
        showToast(userFacingMessage(error) ?? "The edit could not be undone.", "error");
      }
    },
    [showToast, tracking],
  );

  const undo = useCallback(() => step(false), [step]);
  const redo = useCallback(() => step(true), [step]);
  const offerUndo = useCallback(
    (message: string) =>
      showToast(message, "success", UNDO_TOAST_MS, {
        label: "Undo",
        onClick: () => void undo(),
        offlineLabel: OFFLINE_REASON,
      }),
    [showToast, undo],
  );
  return useMemo(() => ({ offerUndo, undo, redo }), [offerUndo, undo, redo]);
}

function typingInto(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName);
}

/** Ctrl+Z undoes and Ctrl+Shift+Z redoes the last day edit, except while typing in a field. */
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
