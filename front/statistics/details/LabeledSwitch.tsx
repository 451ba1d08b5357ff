// A switch with its visible label and an explanatory title.
import { useId } from "react";
import { Switch } from "radix-ui";

export function LabeledSwitch({
  label,
  title,
  checked,
  onChange,
  testId,
}: {
  label: string;
  title: string;
  checked: boolean;
  onChange(on: boolean): void;
  testId: string;
}) {
  const id = useId();
  return (
    <div className="flex items-center gap-2" title={title}>
      <Switch.Root
        id={id}
        checked={checked}
        onCheckedChange={onChange}
        data-testid={testId}
        className="relative h-5 w-9 shrink-0 rounded-full bg-gray-400 outline-none transition-colors focus-visible:ring-[3px] focus-visible:ring-primary/40 data-[state=checked]:bg-emerald-700 dark:bg-gray-600 dark:data-[state=checked]:bg-emerald-500"
      >
        <Switch.Thumb className="block size-4 translate-x-0.5 rounded-full bg-white shadow transition-transform data-[state=checked]:translate-x-[18px]" />
      </Switch.Root>
      <label htmlFor={id} className="cursor-pointer text-sm">
        {label}
      </label>
    </div>
  );
}
