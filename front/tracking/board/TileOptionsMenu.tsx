// The "Options for <activity>" button and menu of a tile: a click opens it with a mouse; on touch a
// 400 ms press opens it and a quick tap counts as a tap on the tile; by keyboard the board opens it
// from the tile (context-menu key, Shift+F10), so the button itself is no Tab stop.
import { memo, useRef, type MouseEvent, type RefObject, type TouchEvent } from "react";
import { DropdownMenu } from "radix-ui";
import { BarChart3, MoreVertical, Pencil, Trash2 } from "lucide-react";
import { cn } from "@front/ui/cn";
import { layer } from "@front/ui/layers";
import { haptic } from "@front/ui/haptics";
import { menuButtonAttributes } from "@front/ui/menuButton";

// What a tile hands its activity's gestures and menu choices to; the board gives one set to all.
export interface TileHandlers {
  tap(activityId: number): void;
  mouseDown(activityId: number, event: MouseEvent): void;
  touchStart(activityId: number, event: TouchEvent): void;
  menuOpenChange(activityId: number, open: boolean): void;
  menuAction(activityId: number, action: TileMenuAction): void;
}

export type TileMenuAction = "edit" | "statistics" | "delete";

export const MENU_PRESS_MS = 400;

export const menuItemClass =
  "flex cursor-default data-[disabled]:opacity-50 items-center gap-2 rounded-sm px-2 py-1.5 text-sm outline-none select-none data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground";

export const OFFLINE_HINT = "Not available offline";

export const optionsLabel = (name: string) => `Options for ${name}`;

export function OptionsMenuContent({
  edit,
  remove,
  offline = false,
  onAction,
  returnFocus,
}: {
  edit: boolean;
  remove: boolean;
  offline?: boolean;
  onAction(action: TileMenuAction): void;
  /** Where focus goes when the menu closes, instead of its button. */
  returnFocus?: RefObject<HTMLElement | null>;
}) {
  return (
    <DropdownMenu.Portal>
      <DropdownMenu.Content
        align="end"
        sideOffset={4}
        data-slot="activity-options-menu"
        className={cn(
          layer.overlay,
          "min-w-40 rounded-md border border-border bg-popover p-1 text-popover-foreground shadow-md",
        )}
        onClick={(e) => e.stopPropagation()}
        onCloseAutoFocus={
          returnFocus
            ? (e) => {
                e.preventDefault();
                returnFocus.current?.focus();
              }
            : undefined
        }
      >
        {edit && (
          <DropdownMenu.Item
            className={menuItemClass}
            disabled={offline}
            title={offline ? OFFLINE_HINT : undefined}
            onSelect={() => onAction("edit")}
          >
            <Pencil className="size-4" aria-hidden /> Edit
          </DropdownMenu.Item>
        )}
        <DropdownMenu.Item className={menuItemClass} onSelect={() => onAction("statistics")}>
          <BarChart3 className="size-4" aria-hidden /> Statistics
        </DropdownMenu.Item>
        {offline && (edit || remove) && <p className="px-2 pb-1 text-xs text-muted-foreground">{OFFLINE_HINT}</p>}
        {remove && (
          <>
            <DropdownMenu.Separator className="my-1 h-px bg-border" />
            <DropdownMenu.Item
              className={cn(menuItemClass, "text-red-700 dark:text-red-400")}
              disabled={offline}
              title={offline ? OFFLINE_HINT : undefined}
              onSelect={() => onAction("delete")}
            >
              <Trash2 className="size-4" aria-hidden /> Delete
            </DropdownMenu.Item>
          </>
        )}
      </DropdownMenu.Content>
    </DropdownMenu.Portal>
  );
}

// Memoised: its props hold still on a tap, and its menu tree is the largest part of a tile.
export const TileOptionsMenu = memo(function TileOptionsMenu({
  activityId,
  name,
  open,
  edit,
  remove,
  offline,
  handlers,
  tile,
}: {
  activityId: number;
  name: string;
  open: boolean;
  edit: boolean;
  remove: boolean;
  offline: boolean;
  handlers: TileHandlers;
  /** The tile, which takes focus back when the menu closes. */
  tile: RefObject<HTMLElement | null>;
}) {
  const touch = useRef<{ timer: ReturnType<typeof setTimeout> | null; opened: boolean } | null>(null);

  return (
    <DropdownMenu.Root open={open} onOpenChange={(next) => handlers.menuOpenChange(activityId, next)} modal={false}>
      <DropdownMenu.Trigger asChild>
        <button
          type="button"
          aria-label={optionsLabel(name)}
          {...menuButtonAttributes()}
          tabIndex={-1}
          data-slot="activity-options"
          className={cn(
            "absolute top-1 right-1 flex size-6 items-center justify-center rounded-md bg-white/80 text-slate-700 opacity-0 shadow-sm outline-none transition-opacity",
            "group-hover:opacity-100 group-focus-within:opacity-100 focus-visible:opacity-100 focus-visible:ring-2 focus-visible:ring-primary dark:bg-slate-800/80 dark:text-slate-200",
            open && "opacity-100",
          )}
          onMouseDown={(e) => e.stopPropagation()}
          onTouchStart={(e) => e.stopPropagation()}
          onPointerDown={(e) => {
            if (e.pointerType !== "touch") return;
            // Skip the menu's own pointer handling: on touch a long press opens it instead.
            e.preventDefault();
            const state = { timer: null as ReturnType<typeof setTimeout> | null, opened: false };
            state.timer = setTimeout(() => {
              state.opened = true;
              haptic("medium");
              handlers.menuOpenChange(activityId, true);
            }, MENU_PRESS_MS);
            touch.current = state;
          }}
          onPointerUp={() => {
            if (touch.current?.timer) clearTimeout(touch.current.timer);
          }}
          onPointerCancel={() => {
            if (touch.current?.timer) clearTimeout(touch.current.timer);
            touch.current = null;
          }}
          onClick={(e) => {
            e.stopPropagation();
            const state = touch.current;
            touch.current = null;
            if (state && !state.opened) handlers.tap(activityId);
          }}
        >
          <MoreVertical className="size-4" aria-hidden />
        </button>
      </DropdownMenu.Trigger>
      <OptionsMenuContent
        edit={edit}
        remove={remove}
        offline={offline}
        onAction={(action) => handlers.menuAction(activityId, action)}
        returnFocus={tile}
      />
    </DropdownMenu.Root>
  );
});
