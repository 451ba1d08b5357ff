// The grip that alone picks up a sortable area card or tree row, by pointer or keyboard.
import type { Ref } from "react";
import { GripVertical } from "lucide-react";
import { cn } from "@front/ui/cn";

export type SortHandle = { ref: Ref<HTMLButtonElement>; props: Record<string, unknown> } | null;

export function DragHandle({
  handle,
  label,
  testId,
  className,
}: {
  handle: NonNullable<SortHandle>;
  label: string;
  testId: string;
  className?: string;
}) {
  return (
    <button
      ref={handle.ref}
      type="button"
      aria-label={label}
      data-testid={testId}
      className={cn(
        "cursor-grab touch-none rounded p-1 text-muted-foreground outline-none hover:text-foreground focus-visible:ring-[3px] focus-visible:ring-primary/50 active:cursor-grabbing",
        className,
      )}
      {...handle.props}
    >
      <GripVertical aria-hidden className="size-4" />
    </button>
  );
}
