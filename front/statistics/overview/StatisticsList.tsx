// The ranked list under the donut: flat activity rows, the activity tree, or area rows.
import { ChevronDown, ChevronRight } from "lucide-react";
import type { CSSProperties, KeyboardEvent } from "react";
import { useNavigate } from "react-router";
import type { GroupBy } from "@front/core/api/types";
import { ActivityIcon } from "@front/catalogue/icons/ActivityIcon";
import { parseIconValue } from "@front/catalogue/icons/iconValue";
import { cn } from "@front/ui/cn";
import { formatCompactDuration, ownTimeNote } from "@front/statistics/periods";
import { detailsHref } from "../details/address";

export interface ListRow {
  id: number | null;
  name: string;
  minutes: number;
  /** Own minutes of a tree node; equal to `minutes` elsewhere. */
  ownMinutes: number;
  percentage: number;
  color: string;
  gradient_colors: string[] | null;
  icon: string | null;
  icon_color: string | null;
  depth?: number;
  hasChildren?: boolean;
  collapsed?: boolean;
}

export function fillStyle(
  color: string,
  gradient: readonly string[] | null | undefined,
  direction = "to right",
): CSSProperties {
  return gradient && gradient.length >= 2
    ? { backgroundImage: `linear-gradient(${direction}, ${gradient.join(", ")})` }
    : { backgroundColor: color };
}

export function StatisticsRow({
  row,
  type,
  tree,
  onToggle,
}: {
  row: ListRow;
  type: GroupBy;
  tree: boolean;
  onToggle?(id: number): void;
}) {
  const navigate = useNavigate();
  const openable = row.id !== null;
  const open = () => {
    if (row.id === null) return;
    navigate(
      detailsHref({ type, id: row.id, name: row.name, color: row.color, icon: row.icon, iconColor: row.icon_color }),
    );
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      open();
    }
  };
  const note = tree ? ownTimeNote({ minutes: row.ownMinutes, totalMinutes: row.minutes }, formatCompactDuration) : null;
  const hasIcon = parseIconValue(row.icon).kind !== "none";
  const body = (
    <>
      {hasIcon ? (
        <ActivityIcon icon={row.icon} color={row.icon_color} place="list" />
      ) : (
        <span
          aria-hidden
          className="inline-block size-3 shrink-0 rounded-full"
          style={fillStyle(row.color, row.gradient_colors, "135deg")}
        />
      )}
      <span className="min-w-0 flex-1">
        <span className="flex items-baseline justify-between gap-2">
          <span className="truncate font-medium">{row.name}</span>
          <span className="shrink-0 text-sm tabular-nums">
            <span data-testid="row-minutes">{formatCompactDuration(row.minutes)}</span>
            {note ? <span className="ml-1 text-xs text-muted-foreground">{note}</span> : null}
            <span data-testid="row-percentage" className="ml-2 text-muted-foreground">
              {row.percentage.toFixed(1)}%
            </span>
          </span>
        </span>
        <span className="mt-1 block h-1.5 w-full overflow-hidden rounded-full bg-muted">
          <span
            className="block h-full rounded-full"
            style={{ width: `${Math.min(row.percentage, 100)}%`, ...fillStyle(row.color, row.gradient_colors) }}
          />
        </span>
      </span>
    </>
  );
  return (
    <li
      data-testid="statistics-row"
      data-name={row.name}
      className="flex items-center gap-1"
      style={tree ? { paddingLeft: 8 + 14 * (row.depth ?? 0) } : undefined}
    >
      {tree ? (
        row.hasChildren ? (
          <button
            type="button"
            aria-label={row.collapsed ? "Expand" : "Collapse"}
            title={row.collapsed ? "Expand" : "Collapse"}
            onClick={() => row.id !== null && onToggle?.(row.id)}
            className="rounded p-1 text-muted-foreground outline-none hover:bg-muted focus-visible:ring-[3px] focus-visible:ring-primary/40"
          >
            {row.collapsed ? <ChevronRight className="size-4" /> : <ChevronDown className="size-4" />}
          </button>
        ) : (
          <span className="w-6 shrink-0" />
        )
      ) : null}
      {openable ? (
        <div
          role="link"
          tabIndex={0}
          title={`Open ${row.name} statistics`}
          onClick={open}
          onKeyDown={onKeyDown}
          className={cn(
            "flex flex-1 cursor-pointer items-center gap-3 rounded-md px-2 py-2 outline-none hover:bg-muted focus-visible:ring-[3px] focus-visible:ring-primary/40",
          )}
        >
          {body}
          <ChevronRight aria-hidden className="size-4 shrink-0 text-muted-foreground" />
        </div>
      ) : (
        <div className="flex flex-1 items-center gap-3 px-2 py-2">{body}</div>
      )}
    </li>
  );
}
