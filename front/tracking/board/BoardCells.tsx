// The cells of the board that hold no tile: the add tile after the last tile, and empty cells
// that add an activity on a press and hold, or on Enter when focused.
import { memo, useEffect, useRef, useState } from "react";
import { Plus } from "lucide-react";
import { cn } from "@front/ui/cn";
import { haptic } from "@front/ui/haptics";
import { PressRing } from "./PressRing";
import { OFFLINE_HINT } from "./TileOptionsMenu";

export const EMPTY_PRESS_HINT_MS = 100;
export const EMPTY_PRESS_ADD_MS = 500;
const MOVE_CANCEL_PX = 10;

interface CellBox {
  left: number;
  top: number;
  size: number;
  /** The visual cell, which the board's arrow keys move between. */
  index: number;
  /** Whether this cell is the board's one Tab stop. */
  tabStop: boolean;
}

function NewActivityMark({ size, label = true }: { size: number; label?: boolean }) {
  const s = size / 100;
  return (
    <span className="flex flex-col items-center gap-1 text-muted-foreground">
      <Plus aria-hidden style={{ width: Math.round(28 * s), height: Math.round(28 * s) }} />
      {label && <span style={{ fontSize: Math.round(12 * s) }}>New activity</span>}
    </span>
  );
}

export const AddTile = memo(function AddTile({
  left,
  top,
  size,
  index,
  tabStop,
  onAdd,
  offline,
}: CellBox & { onAdd(): void; offline: boolean }) {
  return (
    <button
      type="button"
      title={offline ? OFFLINE_HINT : "Add activity"}
      disabled={offline}
      data-slot="add-tile"
      data-cell-index={index}
      tabIndex={tabStop ? 0 : -1}
      onClick={() => {
        haptic("light");
        onAdd();
      }}
      className="absolute flex items-center justify-center rounded-2xl border-2 border-dashed border-slate-300 bg-transparent outline-none hover:border-primary hover:bg-primary/5 focus-visible:ring-[3px] focus-visible:ring-primary/60 disabled:opacity-50 dark:border-slate-600"
      style={{ left, top, width: size, height: size }}
    >
      <NewActivityMark size={size} />
    </button>
  );
});

/** A cell without a tile; with `onPressAdd`, holding it for 500 ms asks for a new activity there. */
export const EmptyCell = memo(function EmptyCell({
  left,
  top,
  size,
  index,
  tabStop,
  dropTarget,
  onPressAdd,
}: CellBox & { dropTarget: boolean; onPressAdd?: (index: number) => void }) {
  const [hint, setHint] = useState(false);
  const press = useRef<{ x: number; y: number; timers: ReturnType<typeof setTimeout>[] } | null>(null);

  const stop = () => {
    press.current?.timers.forEach(clearTimeout);
    press.current = null;
    setHint(false);
  };
  useEffect(() => stop, []);

  const handlers = onPressAdd
    ? {
        onPointerDown: (e: React.PointerEvent) => {
          if (e.pointerType === "mouse" && e.button !== 0) return;
          stop();
          press.current = {
            x: e.clientX,
            y: e.clientY,
            timers: [
              setTimeout(() => setHint(true), EMPTY_PRESS_HINT_MS),
              setTimeout(() => {
                stop();
                haptic("medium");
                onPressAdd(index);
              }, EMPTY_PRESS_ADD_MS),
            ],
          };
        },
        onPointerMove: (e: React.PointerEvent) => {
          const p = press.current;
          if (p && (Math.abs(e.clientX - p.x) > MOVE_CANCEL_PX || Math.abs(e.clientY - p.y) > MOVE_CANCEL_PX)) stop();
        },
        onPointerUp: stop,
        onPointerCancel: stop,
        onPointerLeave: stop,
        onContextMenu: (e: React.MouseEvent) => e.preventDefault(),
        // The keyboard's way to what a press and hold does.
        onKeyDown: (e: React.KeyboardEvent) => {
          if (e.target !== e.currentTarget || (e.key !== "Enter" && e.key !== " ")) return;
          e.preventDefault();
          onPressAdd(index);
        },
        role: "button",
        "aria-label": "Add an activity here",
        tabIndex: tabStop ? 0 : -1,
      }
    : {};

  return (
    <div
      data-slot="empty-cell"
      data-cell-index={index}
      title={onPressAdd ? "Press and hold to add an activity here" : undefined}
      className={cn(
        "absolute flex select-none items-center justify-center rounded-2xl outline-none [-webkit-touch-callout:none]",
        "focus-visible:border-2 focus-visible:border-dashed focus-visible:border-primary focus-visible:ring-[3px] focus-visible:ring-primary/60",
        hint && "border-2 border-dashed border-slate-300 dark:border-slate-600",
        dropTarget && "border-2 border-dashed border-primary",
      )}
      style={{ left, top, width: size, height: size }}
      {...handlers}
    >
      {hint ? (
        <>
          <NewActivityMark size={size} />
          <PressRing size={size} scale={size / 100} />
        </>
      ) : (
        onPressAdd && (
          // What the cell would add, shown while it has the keyboard's focus.
          <span aria-hidden className="hidden in-focus-visible:flex">
            <NewActivityMark size={size} />
          </span>
        )
      )}
    </div>
  );
});
