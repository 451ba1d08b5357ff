// Hours and minutes steppers for one goal amount, kept within 0 … 24 hours.
import { useId } from "react";
import { clampDayMinutes } from "./goalForm";
import { cn } from "@front/ui/cn";

const STEP_BUTTON =
  "inline-flex h-7 min-w-8 items-center justify-center rounded-md border border-border bg-background px-1.5 text-xs font-medium tabular-nums outline-none hover:bg-muted focus-visible:ring-[3px] focus-visible:ring-primary/40 disabled:pointer-events-none disabled:opacity-50";

function StepRow({
  unit,
  value,
  step,
  minutes,
  onChange,
  disabled,
}: {
  unit: "hour" | "minute";
  value: number;
  step: number;
  minutes: number;
  onChange(minutes: number): void;
  disabled?: boolean;
}) {
  const short = unit === "hour" ? "h" : "m";
  const change = (by: number) => onChange(clampDayMinutes(minutes + by * step));
  const name = (verb: string, n: number) => `${verb} ${n} ${unit}${n === 1 ? "" : "s"}`;
  return (
    <div className="flex items-center gap-1">
      <button
        type="button"
        className={STEP_BUTTON}
        disabled={disabled}
        aria-label={name("Subtract", 10)}
        onClick={() => change(-10)}
      >
        −10
      </button>
      <button
        type="button"
        className={STEP_BUTTON}
        disabled={disabled}
        aria-label={name("Subtract", 1)}
        onClick={() => change(-1)}
      >
        −
      </button>
      <span className="min-w-10 text-center text-sm font-semibold tabular-nums" aria-live="polite">
        {value}
        {short}
      </span>
      <button
        type="button"
        className={STEP_BUTTON}
        disabled={disabled}
        aria-label={name("Add", 1)}
        onClick={() => change(1)}
      >
        +
      </button>
      <button
        type="button"
        className={STEP_BUTTON}
        disabled={disabled}
        aria-label={name("Add", 10)}
        onClick={() => change(10)}
      >
        +10
      </button>
    </div>
  );
}

export function DurationStepper({
  label,
  minutes,
  onChange,
  disabled,
  className,
}: {
  label: string;
  minutes: number;
  onChange(minutes: number): void;
  disabled?: boolean;
  className?: string;
}) {
  const labelId = useId();
  return (
    <div
      role="group"
      aria-labelledby={labelId}
      data-slot="duration-stepper"
      className={cn("flex flex-col gap-1.5", className)}
    >
      <span id={labelId} className="sr-only">
        {label}
      </span>
      <StepRow
        unit="hour"
        value={Math.floor(minutes / 60)}
        step={60}
        minutes={minutes}
        onChange={onChange}
        disabled={disabled}
      />
      <StepRow unit="minute" value={minutes % 60} step={1} minutes={minutes} onChange={onChange} disabled={disabled} />
    </div>
  );
}
