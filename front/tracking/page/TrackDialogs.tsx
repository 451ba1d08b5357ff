// The catalogue's add, edit and delete dialogs as the tracking page opens them.
import type { Activity } from "@front/core/api/types";

export type DialogTarget = { kind: "add" } | { kind: "edit"; activity: Activity } | { kind: "delete"; activity: Activity } | null;

export function TrackDialogs(_props: { target: DialogTarget; onClose(): void }) {
  return null;
}
