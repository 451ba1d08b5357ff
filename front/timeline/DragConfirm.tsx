// The hint of a drag that moves a neighbour's edge too: shown while dragging and, once let go,
// with "Apply" and "Cancel", so nothing of the neighbour changes without the user agreeing.
import { Button } from "@front/ui/button";

export interface DragHintProps {
  text: string;
  top: number;
  /** Without them the hint only follows the drag. */
  onConfirm?(): void;
  onCancel?(): void;
}

export function DragHint({ text, top, onConfirm, onCancel }: DragHintProps) {
  const asking = onConfirm !== undefined;
  return (
    <div
      data-testid="drag-hint"
      role={asking ? "alertdialog" : "status"}
      aria-label={asking ? "Confirm the move" : undefined}
      className="fixed left-1/2 z-50 flex -translate-x-1/2 items-center gap-3 rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-sm text-amber-900 shadow-lg dark:border-amber-800 dark:bg-amber-950 dark:text-amber-200"
      style={{ top: Math.min(Math.max(top + 24, 10), window.innerHeight - 60) }}
    >
      <span>{text}</span>
      {asking && (
        <>
          <Button size="sm" onClick={onConfirm} autoFocus>
            Apply
          </Button>
          <Button size="sm" variant="outline" onClick={onCancel}>
            Cancel
          </Button>
        </>
      )}
    </div>
  );
}
