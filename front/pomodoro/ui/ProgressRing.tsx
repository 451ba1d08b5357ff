import type { ReactNode } from "react";

const SIZE = 280;
const STROKE = 6;
const RADIUS = (SIZE - STROKE) / 2;
const CIRCUMFERENCE = 2 * Math.PI * RADIUS;

/** The 280 px ring; it empties as the phase runs, each change easing over one second. */
export function ProgressRing({ fraction, color, children }: { fraction: number; color: string; children?: ReactNode }) {
  return (
    <div
      className="relative flex size-[280px] max-h-[70vw] max-w-[70vw] items-center justify-center"
      data-slot="pomodoro-ring"
    >
      <svg viewBox={`0 0 ${SIZE} ${SIZE}`} className="absolute inset-0 size-full -rotate-90" aria-hidden>
        <circle
          cx={SIZE / 2}
          cy={SIZE / 2}
          r={RADIUS}
          fill="none"
          strokeWidth={STROKE}
          className="stroke-black/10 dark:stroke-white/15"
        />
        <circle
          cx={SIZE / 2}
          cy={SIZE / 2}
          r={RADIUS}
          fill="none"
          stroke={color}
          strokeWidth={STROKE}
          strokeLinecap="round"
          strokeDasharray={CIRCUMFERENCE}
          strokeDashoffset={CIRCUMFERENCE * (1 - fraction)}
          style={{ transition: "stroke-dashoffset 1s linear, stroke 0.3s" }}
          data-fraction={fraction.toFixed(3)}
        />
      </svg>
      <div className="relative flex flex-col items-center">{children}</div>
    </div>
  );
}
