// The "Time Goal" section of the activity form: the switch, goal type, period strategy and the
// amounts or schedules.
import { useId } from "react";
import { Switch } from "@front/ui/switch";
import type { CustomSchedule, GoalPeriodType, GoalType } from "@front/core/api/types";
import { cn } from "@front/ui/cn";
import { CHOSEN_TONE } from "@front/catalogue/form/actionTones";
import { DurationStepper } from "./DurationStepper";
import {
  capitalise,
  formatHoursMinutes,
  formatScheduleTotal,
  orderedScheduleKeys,
  scheduleTotal,
  setScheduleAmount,
  toggleScheduleKey,
  withPeriodType,
  type GoalFormState,
} from "./goalForm";
import { LAST_DAY_KEY, WEEKDAY_KEYS } from "./goals";

const GOAL_TYPES: { id: GoalType; label: string }[] = [
  { id: "minimum", label: "Minimum" },
  { id: "maximum", label: "Maximum" },
  { id: "exact", label: "Exact" },
];

const PERIODS: { id: GoalPeriodType; label: string }[] = [
  { id: "daily", label: "Daily" },
  { id: "workday", label: "Workday (Mon-Fri)" },
  { id: "weekend", label: "Weekend (Sat-Sun)" },
  { id: "weekly", label: "Weekly" },
  { id: "monthly", label: "Monthly" },
];

export const FALLBACK_NOTE =
  "Days 29-31 will fall back to the last available day in shorter months (e.g., day 31 → day 30 in April)";

const CHOICE =
  "rounded-md border px-3 py-1.5 text-sm font-medium outline-none focus-visible:ring-[3px] focus-visible:ring-primary/40 disabled:opacity-50";
const CHOICE_ON = CHOSEN_TONE;
const CHOICE_OFF = "border-border bg-background hover:bg-muted";

export interface GoalSectionProps {
  state: GoalFormState;
  /** Receives the goal part after an edit; `amountChanged` marks edits that clear a shown error. */
  onChange(next: GoalFormState, amountChanged: boolean): void;
  error?: string | null;
  errorId: string;
  disabled?: boolean;
}

export function GoalSection({ state, onChange, error, errorId, disabled }: GoalSectionProps) {
  const switchId = useId();
  const periodId = useId();
  const set = (patch: Partial<GoalFormState>, amountChanged = false) => onChange({ ...state, ...patch }, amountChanged);
  const setSchedule = (schedule: CustomSchedule) => set({ customSchedule: schedule }, true);

  return (
    <section data-slot="goal-section" data-field="goal" className="rounded-lg border border-border p-3">
      <div className="flex items-center justify-between gap-3">
        <div>
          <label htmlFor={switchId} className="text-sm font-semibold">
            Time Goal
          </label>
          <p className="text-xs text-muted-foreground">Set specific time goals or limits</p>
        </div>
        <Switch
          id={switchId}
          checked={state.goalEnabled}
          disabled={disabled}
          onCheckedChange={(on) => set({ goalEnabled: on })}
        />
      </div>

      {state.goalEnabled && (
        <div className="mt-3 flex flex-col gap-4">
          <div>
            <p className="mb-1.5 text-sm font-medium" id={`${switchId}-type`}>
              Goal Type
            </p>
            <div role="group" aria-labelledby={`${switchId}-type`} className="flex gap-2">
              {GOAL_TYPES.map((t) => (
                <button
                  key={t.id}
                  type="button"
                  aria-pressed={state.goalType === t.id}
                  disabled={disabled}
                  onClick={() => set({ goalType: t.id })}
                  className={cn(CHOICE, "flex-1", state.goalType === t.id ? CHOICE_ON : CHOICE_OFF)}
                >
                  {t.label}
                </button>
              ))}
            </div>
          </div>

          <div>
            <label htmlFor={periodId} className="mb-1.5 block text-sm font-medium">
              Period Strategy
            </label>
            <select
              id={periodId}
              value={state.periodType}
              disabled={disabled}
              onChange={(e) => onChange(withPeriodType(state, e.target.value as GoalPeriodType), false)}
              className="h-9 w-full rounded-md border border-input bg-background px-2 text-sm outline-none focus-visible:ring-[3px] focus-visible:ring-primary/40"
            >
              {PERIODS.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.label}
                </option>
              ))}
            </select>
          </div>

          {state.periodType === "weekly" ? (
            <WeeklySchedule schedule={scheduleOf(state, "weekly")} onChange={setSchedule} disabled={disabled} />
          ) : state.periodType === "monthly" ? (
            <MonthlySchedule schedule={scheduleOf(state, "monthly")} onChange={setSchedule} disabled={disabled} />
          ) : (
            <div>
              <p className="mb-1.5 text-sm font-medium">Target Duration</p>
              <DurationStepper
                label="Target Duration"
                minutes={state.targetMinutes}
                disabled={disabled}
                onChange={(minutes) => set({ targetMinutes: minutes }, true)}
              />
            </div>
          )}

          {error && (
            <p id={errorId} role="alert" data-error-field="goal" className="text-sm text-red-600 dark:text-red-400">
              {error}
            </p>
          )}
        </div>
      )}
    </section>
  );
}

/** The schedule to draw; a stored goal without one starts from an empty schedule of its kind. */
function scheduleOf(state: GoalFormState, type: "weekly" | "monthly"): CustomSchedule {
  return state.customSchedule?.type === type ? state.customSchedule : { type, schedule: {} };
}

function ScheduleHeader({ title, total }: { title: string; total: string }) {
  return (
    <div className="flex items-center justify-between text-sm">
      <span className="font-medium">{title}</span>
      <span className="text-muted-foreground">Total: {total}</span>
    </div>
  );
}

function ScheduleFooter({ title, total }: { title: string; total: number }) {
  return (
    <div className="flex items-center justify-between border-t border-border pt-2 text-sm font-medium">
      <span>{title}</span>
      <span>{formatScheduleTotal(total)}</span>
    </div>
  );
}

function WeeklySchedule({
  schedule,
  onChange,
  disabled,
}: {
  schedule: CustomSchedule;
  onChange(s: CustomSchedule): void;
  disabled?: boolean;
}) {
  const total = scheduleTotal(schedule);
  return (
    <div className="flex flex-col gap-2" data-slot="weekly-schedule">
      <ScheduleHeader title="Weekly Schedule" total={formatHoursMinutes(total)} />
      {WEEKDAY_KEYS.map((day) => {
        const chosen = day in schedule.schedule;
        const name = capitalise(day);
        return (
          <div
            key={day}
            className="flex flex-wrap items-center justify-between gap-2 rounded-md bg-muted/40 px-2 py-1.5"
          >
            <label className="flex items-center gap-2 text-sm">
              <input
                type="checkbox"
                checked={chosen}
                disabled={disabled}
                onChange={() => onChange(toggleScheduleKey(schedule, day))}
                className="size-4 accent-primary"
              />
              {name}
            </label>
            {chosen && (
              <DurationStepper
                label={name}
                minutes={schedule.schedule[day]}
                disabled={disabled}
                onChange={(m) => onChange(setScheduleAmount(schedule, day, m))}
              />
            )}
          </div>
        );
      })}
      <ScheduleFooter title="Weekly Total" total={total} />
    </div>
  );
}

function MonthlySchedule({
  schedule,
  onChange,
  disabled,
}: {
  schedule: CustomSchedule;
  onChange(s: CustomSchedule): void;
  disabled?: boolean;
}) {
  const total = scheduleTotal(schedule);
  const chosen = (key: string) => key in schedule.schedule;
  const late = ["29", "30", "31"].some(chosen);
  return (
    <div className="flex flex-col gap-2" data-slot="monthly-schedule">
      <ScheduleHeader title="Monthly Schedule" total={formatScheduleTotal(total)} />
      <div role="group" aria-label="Dates" className="grid grid-cols-7 gap-1">
        {Array.from({ length: 31 }, (_, i) => String(i + 1)).map((date) => (
          <button
            key={date}
            type="button"
            aria-pressed={chosen(date)}
            aria-label={`Day ${date}`}
            disabled={disabled}
            onClick={() => onChange(toggleScheduleKey(schedule, date))}
            className={cn(CHOICE, "px-0 py-1 text-xs tabular-nums", chosen(date) ? CHOICE_ON : CHOICE_OFF)}
          >
            {date}
          </button>
        ))}
      </div>
      <button
        type="button"
        aria-pressed={chosen(LAST_DAY_KEY)}
        disabled={disabled}
        onClick={() => onChange(toggleScheduleKey(schedule, LAST_DAY_KEY))}
        className={cn(CHOICE, "self-start text-xs", chosen(LAST_DAY_KEY) ? CHOICE_ON : CHOICE_OFF)}
      >
        Last day of month
      </button>
      {late && <p className="text-xs text-muted-foreground">{FALLBACK_NOTE}</p>}
      {orderedScheduleKeys(schedule).map((key) => {
        const label = key === LAST_DAY_KEY ? "Last" : `Day ${key}`;
        return (
          <div
            key={key}
            className="flex flex-wrap items-center justify-between gap-2 rounded-md bg-muted/40 px-2 py-1.5"
          >
            <span className="text-sm">{label}</span>
            <DurationStepper
              label={label}
              minutes={schedule.schedule[key]}
              disabled={disabled}
              onChange={(m) => onChange(setScheduleAmount(schedule, key, m))}
            />
          </div>
        );
      })}
      <ScheduleFooter title="Monthly Total" total={total} />
    </div>
  );
}
