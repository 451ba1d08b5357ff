import { useEffect, useId, useState } from "react";
import type { User } from "@front/core/api/types";
import { valueToSave, type NumberFieldSpec } from "@front/pomodoro/settingsFields";

/** Keeps its own text while the user types; checks and saves on leaving the field or on Enter. */
export function NumberField({
  spec,
  profile,
  onSave,
}: {
  spec: NumberFieldSpec;
  profile: User;
  onSave(field: NumberFieldSpec["field"], value: number): void;
}) {
  const id = useId();
  const stored = profile[spec.field];
  const shown = stored === null || stored === undefined ? "" : String(stored);
  const [text, setText] = useState(shown);
  useEffect(() => setText(shown), [shown]);

  const commit = () => {
    const value = valueToSave(text, spec, stored);
    if (value === null) setText(shown);
    else onSave(spec.field, value);
  };

  return (
    <div className="flex flex-col gap-1.5">
      <label htmlFor={id} className="text-sm font-medium">
        {spec.label}
      </label>
      <input
        id={id}
        type="text"
        inputMode="numeric"
        aria-describedby={`${id}-range`}
        value={text}
        data-field={spec.field}
        onChange={(e) => setText(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            commit();
          }
        }}
        className="h-9 w-full rounded-md border border-input bg-background px-3 text-sm outline-none focus-visible:ring-[3px] focus-visible:ring-primary/40"
      />
      <span id={`${id}-range`} className="sr-only">
        {spec.min} to {spec.max}
      </span>
    </div>
  );
}
