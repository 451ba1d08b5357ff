// The per-row menu of the activities tree: add a child, edit, delete; all off while offline.
import { DropdownMenu } from "radix-ui";
import { MoreHorizontal, Pencil, Plus, Trash2 } from "lucide-react";
import { Button } from "@front/ui/button";
import { OFFLINE_HINT } from "@front/catalogue/areas/OfflineHint";

export interface ActivityOptionsProps {
  online: boolean;
  onAddChild(): void;
  onEdit(): void;
  onDelete(): void;
}

const ITEM =
  "flex cursor-default items-center gap-2 rounded-sm px-2 py-1.5 text-sm outline-none select-none data-[disabled]:pointer-events-none data-[disabled]:opacity-50 data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground";

export function ActivityOptionsMenu({ online, onAddChild, onEdit, onDelete }: ActivityOptionsProps) {
  return (
    <DropdownMenu.Root modal={false}>
      <DropdownMenu.Trigger asChild>
        <Button variant="ghost" size="icon-sm" aria-label="Activity options" data-testid="activity-options">
          <MoreHorizontal aria-hidden />
        </Button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          align="end"
          sideOffset={4}
          className="z-50 min-w-40 rounded-md border border-border bg-popover p-1 text-popover-foreground shadow-md"
        >
          {!online ? (
            <DropdownMenu.Label className="px-2 py-1.5 text-xs text-muted-foreground">
              {OFFLINE_HINT}
            </DropdownMenu.Label>
          ) : null}
          <DropdownMenu.Item className={ITEM} disabled={!online} onSelect={onAddChild}>
            <Plus aria-hidden className="size-4" />
            Add Child
          </DropdownMenu.Item>
          <DropdownMenu.Item className={ITEM} disabled={!online} onSelect={onEdit}>
            <Pencil aria-hidden className="size-4" />
            Edit
          </DropdownMenu.Item>
          <DropdownMenu.Item className={`${ITEM} text-destructive`} disabled={!online} onSelect={onDelete}>
            <Trash2 aria-hidden className="size-4" />
            Delete
          </DropdownMenu.Item>
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
