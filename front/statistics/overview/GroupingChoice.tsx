// "Activity" or "Area": a segmented control on wide windows, a round menu button on narrow ones.
import { DropdownMenu } from "radix-ui";
import { Layers } from "lucide-react";
import type { GroupBy } from "@front/core/api/types";
import { Button } from "@front/ui/button";
import { SegmentedControl } from "../navigator/SegmentedControl";

const OPTIONS = [
  { value: "activity", label: "Activity" },
  { value: "area", label: "Area" },
] as const;

export function GroupingChoice({ value, onChange }: { value: GroupBy; onChange(value: GroupBy): void }) {
  const label = OPTIONS.find((o) => o.value === value)!.label;
  return (
    <>
      <SegmentedControl
        label="Group by"
        options={OPTIONS}
        value={value}
        onChange={onChange}
        className="hidden md:inline-flex"
        testId="group-by"
      />
      <DropdownMenu.Root>
        <DropdownMenu.Trigger asChild>
          <Button
            variant="outline"
            size="icon"
            className="rounded-full md:hidden"
            aria-label={`Group by (current: ${label})`}
            title={`Group by: ${label}`}
          >
            <Layers />
          </Button>
        </DropdownMenu.Trigger>
        <DropdownMenu.Portal>
          <DropdownMenu.Content
            align="end"
            sideOffset={6}
            className="z-50 min-w-32 rounded-md border border-border bg-popover p-1 text-popover-foreground shadow-md"
          >
            <DropdownMenu.RadioGroup value={value} onValueChange={(v) => onChange(v as GroupBy)}>
              {OPTIONS.map((o) => (
                <DropdownMenu.RadioItem
                  key={o.value}
                  value={o.value}
                  className="cursor-pointer rounded px-2 py-1.5 text-sm outline-none data-[highlighted]:bg-muted data-[state=checked]:font-semibold"
                >
                  {o.label}
                </DropdownMenu.RadioItem>
              ))}
            </DropdownMenu.RadioGroup>
          </DropdownMenu.Content>
        </DropdownMenu.Portal>
      </DropdownMenu.Root>
    </>
  );
}
