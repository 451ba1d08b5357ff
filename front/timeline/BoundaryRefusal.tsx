// The service's reason for refusing a moved boundary, shown where the boundary was let go.
import { X } from "lucide-react";

export interface BoundaryRefusalProps {
  message: string;
  /** Pixels from the top of the timeline to where the boundary was let go; the message sits
   * beside that point, clear of the handles in the middle of the strip. */
  top: number;
  onDismiss(): void;
}

export function BoundaryRefusal({ message, top, onDismiss }: BoundaryRefusalProps) {
  return (
    <div
      role="alert"
      data-slot="boundary-refusal"
      className="absolute left-[calc(50%+3.5rem)] z-20 flex w-max max-w-[min(calc(50%-4rem),22rem)] -translate-y-1/2 items-start gap-2 rounded-md border border-red-300 bg-red-50 py-2 pr-2 pl-3 text-sm text-red-800 shadow-md dark:border-red-800 dark:bg-red-950 dark:text-red-100"
      style={{ top }}
    >
      {/* A div, not a span: WebKitGTK drops a span laid out as a flex item from its tree. */}
      <div className="py-0.5">{message}</div>
      <button
        type="button"
        aria-label="Dismiss"
        onClick={onDismiss}
        className="flex size-6 shrink-0 items-center justify-center rounded outline-none hover:bg-red-100 focus-visible:ring-2 focus-visible:ring-red-700 dark:hover:bg-red-900 dark:focus-visible:ring-red-300"
      >
        <X className="size-4" aria-hidden />
      </button>
    </div>
  );
}
