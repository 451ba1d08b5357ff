// The pill on an entry's edge (or between two touching entries) that moves a boundary: by mouse,
// by a held touch, or by the arrow keys one minute at a time (ten with Shift).
import type { KeyboardEvent } from "react";
import { cn } from "@front/ui/cn";
import type { TouchStage } from "./useBoundaryDrag";

export interface DragHandleProps {
  label: string;
  /** Where on the block the pill sits. */
  place: "top" | "bottom" | "between";
  disabled: boolean;
  stage: TouchStage | null;
  active: boolean;
  onMouseStart(clientY: number): void;
  onTouchStart(clientY: number): void;
  /** An arrow key moved the boundary; `handle` is the pill it was pressed on. */
  onStep(seconds: number, handle: HTMLElement): void;
}

const STAGES: Record<TouchStage, string> = {
  touching: "h-2 w-12 bg-yellow-300",
  pulsing: "h-2.5 w-14 animate-pulse bg-yellow-400",
  dragging: "h-3 w-16 bg-yellow-500",
};

export function DragHandle({
  label,
  place,
  disabled,
  stage,
  active,
  onMouseStart,
  onTouchStart,
  onStep,
}: DragHandleProps) {
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key !== "ArrowUp" && e.key !== "ArrowDown") return;
    e.preventDefault();
    onStep((e.key === "ArrowUp" ? 1 : -1) * (e.shiftKey ? 600 : 60), e.currentTarget as HTMLElement);
  };
  return (
    <button
      type="button"
      aria-label={label}
      title={disabled ? "Not available offline" : label}
      disabled={disabled}
      data-slot="drag-handle"
      data-place={place}
      onMouseDown={(e) => {
        if (e.button !== 0) return;
        e.preventDefault();
        onMouseStart(e.clientY);
      }}
      onTouchStart={(e) => {
        if (e.touches[0]) onTouchStart(e.touches[0].clientY);
      }}
      onKeyDown={onKeyDown}
      className={cn(
        "group absolute left-1/2 z-10 flex h-12 w-24 -translate-x-1/2 cursor-ns-resize touch-none items-center justify-center rounded-full outline-none select-none focus-visible:ring-[3px] focus-visible:ring-primary/60 disabled:cursor-not-allowed disabled:opacity-40 lg:h-6",
        place === "top" && "top-0 -translate-y-1/2",
        place === "bottom" && "bottom-0 translate-y-1/2",
        place === "between" && "top-0 -translate-y-1/2",
      )}
    >
      <span
        aria-hidden
        className={cn(
          "block rounded-full border border-white/70 shadow transition-all",
          stage
            ? STAGES[stage]
            : active
              ? "h-2 w-14 bg-yellow-400"
              : "h-1.5 w-10 bg-gray-400 group-hover:bg-gray-600 dark:bg-gray-500 dark:group-hover:bg-gray-300",
        )}
      />
    </button>
  );
}
