// One entry of the strip: icon, name, times, duration and its menu, with the drag handles on its
// edges; a tap or a long press opens the menu on touch screens.
import { useRef, useState } from "react";
import { DropdownMenu } from "radix-ui";
import { MoreVertical } from "lucide-react";
import { ActivityIcon } from "@front/catalogue/icons/ActivityIcon";
import { cn } from "@front/ui/cn";
import { layer } from "@front/ui/layers";
import { durationMs, type DisplayEntry } from "./dayItems";
import { canSplit, splitSpan } from "./splitRules";
import { clockTime, durationWithSeconds } from "./timeFormats";
import { menuButtonAttributes } from "@front/ui/menuButton";

// Text sits in divs, not spans: WebKitGTK leaves a span laid out as a block (a flex item) out of
// the screen reader's tree, and its text with it.

export type EntryAction = "replace" | "split" | "delete";

export interface EntryBlockProps {
  item: DisplayEntry;
  height: number;
  background: string;
  sharedTop: boolean;
  sharedBottom: boolean;
  offline: boolean;
  /** Handles drawn on the block's own edges. */
  handles: { top: React.ReactNode; bottom: React.ReactNode };
  onAction(action: EntryAction): void;
}

const LONG_PRESS_MS = 400;

// A touch on the block's own buttons or on a boundary handle is theirs, not the menu's.
const onControl = (target: EventTarget) =>
  (target as HTMLElement).closest("button, [data-slot='drag-handle']") !== null;

export function EntryBlock({
  item,
  height,
  background,
  sharedTop,
  sharedBottom,
  offline,
  handles,
  onAction,
}: EntryBlockProps) {
  const [menuOpen, setMenuOpen] = useState(false);
  const press = useRef<ReturnType<typeof setTimeout> | null>(null);
  const seconds = Math.floor(durationMs(item) / 1000);
  const { entry } = item;
  const times = `${clockTime(item.start, true)} - ${clockTime(item.end, true)}`;
  const duration = durationWithSeconds(seconds);

  const clearPress = () => {
    if (press.current) clearTimeout(press.current);
    press.current = null;
  };

  return (
    <li
      data-slot="timeline-entry"
      aria-label={`${entry.activity_name}${item.isActive ? ", running" : ""}, ${times}, ${duration}`}
      data-entry-id={item.id}
      data-activity-name={entry.activity_name}
      data-duration-seconds={seconds}
      style={{ height, background }}
      className={cn(
        "relative flex gap-3 rounded-xl border border-black/10 px-3 py-2 text-gray-900 dark:border-white/10 dark:text-gray-100",
        sharedTop && "rounded-t-none",
        sharedBottom && "rounded-b-none",
      )}
      onPointerUp={(e) => {
        clearPress();
        if (e.pointerType === "touch" && !offline && !onControl(e.target)) setMenuOpen(true);
      }}
      onPointerDown={(e) => {
        if (e.pointerType !== "touch" || offline || onControl(e.target)) return;
        press.current = setTimeout(() => setMenuOpen(true), LONG_PRESS_MS);
      }}
      onPointerCancel={clearPress}
      onPointerLeave={clearPress}
    >
      {handles.top}
      {item.isActive && (
        // The running entry pulses in its outline only, so its text never fades below a readable contrast.
        <span
          aria-hidden
          className="pointer-events-none absolute inset-0 animate-[pulse_3s_ease-in-out_infinite] rounded-[inherit] ring-2 ring-red-400/70"
        />
      )}
      <div className="flex size-8 shrink-0 items-center justify-center">
        <ActivityIcon icon={entry.activity_icon} color={entry.activity_icon_color} place="timeline" />
      </div>
      <div className="min-w-0 flex-1 overflow-hidden">
        <div className="flex items-center gap-2 font-medium">
          <div className="min-w-0 truncate">{entry.activity_name}</div>
          {item.isActive && (
            <span role="img" className="relative flex size-2" aria-label="Running">
              <span className="absolute inline-flex size-full animate-ping rounded-full bg-red-400 opacity-75" />
              <span className="relative inline-flex size-2 rounded-full bg-red-500" />
            </span>
          )}
        </div>
        <div className="text-xs text-gray-700 tabular-nums dark:text-gray-300">{times}</div>
        <div className="font-mono text-xs text-gray-700 tabular-nums dark:text-gray-300">{duration}</div>
      </div>
      <DropdownMenu.Root open={menuOpen} onOpenChange={setMenuOpen}>
        <DropdownMenu.Trigger asChild>
          <button
            type="button"
            aria-label={`Actions for ${entry.activity_name}`}
            {...menuButtonAttributes()}
            title={offline ? "Not available offline" : undefined}
            disabled={offline}
            className="flex size-8 shrink-0 items-center justify-center self-start rounded-md outline-none hover:bg-black/5 focus-visible:ring-[3px] focus-visible:ring-primary/60 disabled:opacity-40 dark:hover:bg-white/10"
          >
            <MoreVertical className="size-4" aria-hidden />
          </button>
        </DropdownMenu.Trigger>
        <DropdownMenu.Portal>
          <DropdownMenu.Content
            align="end"
            className={cn(
              layer.overlay,
              "min-w-40 rounded-md border border-border bg-popover p-1 text-sm text-popover-foreground shadow-md",
            )}
          >
            <MenuItem onSelect={() => onAction("replace")}>Replace Activity</MenuItem>
            {canSplit(...splitSpan(item)) && <MenuItem onSelect={() => onAction("split")}>Split Entry</MenuItem>}
            <DropdownMenu.Separator className="my-1 h-px bg-border" />
            <MenuItem destructive onSelect={() => onAction("delete")}>
              Delete Entry
            </MenuItem>
          </DropdownMenu.Content>
        </DropdownMenu.Portal>
      </DropdownMenu.Root>
      {handles.bottom}
    </li>
  );
}

function MenuItem({
  children,
  onSelect,
  destructive,
}: {
  children: React.ReactNode;
  onSelect(): void;
  destructive?: boolean;
}) {
  return (
    <DropdownMenu.Item
      onSelect={onSelect}
      className={cn(
        "cursor-pointer rounded-sm px-2 py-1.5 outline-none select-none data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground",
        destructive && "text-red-600 dark:text-red-400",
      )}
    >
      {children}
    </DropdownMenu.Item>
  );
}
