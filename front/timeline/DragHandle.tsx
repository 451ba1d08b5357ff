// The pill on an entry's edge (or between two touching entries) that moves a boundary: by mouse,
// by a held touch, or as a slider from the keyboard: the arrows move it a minute, Page Up and
// Page Down (or Shift with an arrow) ten, Home and End to its limits.
import type { KeyboardEvent } from "react";
import { cn } from "@front/ui/cn";
import type { TouchStage } from "./useBoundaryDrag";

export interface DragHandleProps {
  label: string;
  /** The boundary's time and how far it may move, in milliseconds since the epoch. */
  value: number;
  min: number;
  max: number;
  /** The value as words, for screen readers. */
  valueText: string;
  /** The day's start: the slider counts seconds from it. */
  dayStart: number;
  /** Where on the block the pill sits. */
  place: "top" | "bottom" | "between";
  disabled: boolean;
  stage: TouchStage | null;
  active: boolean;
  onMouseStart(clientY: number): void;
  onTouchStart(clientY: number): void;
  /** A key moved the boundary; `handle` is the pill it was pressed on. */
  onStep(seconds: number, handle: HTMLElement): void;
}

const STAGES: Record<TouchStage, string> = {
  touching: "h-2 w-12 bg-yellow-300",
  pulsing: "h-2.5 w-14 animate-pulse bg-yellow-400",
  dragging: "h-3 w-16 bg-yellow-500",
};

const MINUTE = 60;

function stepFor(e: KeyboardEvent, value: number, min: number, max: number): number | null {
  const big = e.shiftKey ? 10 * MINUTE : MINUTE;
  switch (e.key) {
    case "ArrowUp":
    case "ArrowRight":
      return big;
    case "ArrowDown":
    case "ArrowLeft":
      return -big;
    case "PageUp":
      return 10 * MINUTE;
    case "PageDown":
      return -10 * MINUTE;
    case "Home":
      return Math.round((min - value) / 1000);
    case "End":
      return Math.round((max - value) / 1000);
    default:
      return null;
  }
}

export function DragHandle({
  label,
  value,
  min,
  max,
  valueText,
  dayStart,
  place,
  disabled,
  stage,
  active,
  onMouseStart,
  onTouchStart,
  onStep,
}: DragHandleProps) {
  const seconds = (t: number) => Math.round((t - dayStart) / 1000);
  const onKeyDown = (e: KeyboardEvent) => {
    if (disabled) return;
    const step = stepFor(e, value, min, max);
    if (step === null) return;
    e.preventDefault();
    if (step !== 0) onStep(step, e.currentTarget as HTMLElement);
  };
  return (
    <div
      role="slider"
      tabIndex={disabled ? -1 : 0}
      aria-label={label}
      aria-orientation="vertical"
      aria-valuenow={seconds(value)}
      aria-valuemin={seconds(min)}
      aria-valuemax={seconds(max)}
      aria-valuetext={valueText}
      aria-disabled={disabled || undefined}
      title={disabled ? "Not available offline" : label}
      data-slot="drag-handle"
      data-place={place}
      data-time={value}
      onMouseDown={(e) => {
        if (e.button !== 0 || disabled) return;
        e.preventDefault();
        onMouseStart(e.clientY);
      }}
      onTouchStart={(e) => {
        if (!disabled && e.touches[0]) onTouchStart(e.touches[0].clientY);
      }}
      onKeyDown={onKeyDown}
      className={cn(
        "group absolute left-1/2 z-10 flex h-12 w-24 -translate-x-1/2 cursor-ns-resize touch-none items-center justify-center rounded-full outline-none select-none focus-visible:ring-[3px] focus-visible:ring-primary/60 aria-disabled:cursor-not-allowed aria-disabled:opacity-40 lg:h-6",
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
    </div>
  );
}
