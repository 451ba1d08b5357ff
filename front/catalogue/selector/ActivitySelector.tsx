// The one searchable activity picker, as a drop-down under a trigger button or a centred panel.
import { useMemo, useState } from "react";
import { ChevronsUpDown, X } from "lucide-react";
import { Dialog, Popover } from "radix-ui";
import type { Activity } from "@front/core/api/types";
import { ActivityIcon } from "@front/catalogue/icons/ActivityIcon";
import { useMinWidth } from "@front/ui/useMediaQuery";
import { cn } from "@front/ui/cn";
import type { SelectorTab } from "./choices";
import { SelectorPanel } from "./SelectorPanel";
import { useSuggestions } from "./useSuggestions";

export type { SelectorTab } from "./choices";

export interface ActivitySelectorProps {
  activities: Activity[];
  value: number | null | undefined;
  /** Called with the picked id, or null for "None"; the selector closes itself. */
  onChange(id: number | null): void;
  excludedId?: number | null;
  excludedIds?: Iterable<number>;
  trackableOnly?: boolean;
  /** The activity whose likely successors are asked for. */
  contextActivityId?: number | null;
  showIcons?: boolean;
  showNone?: boolean;
  showCheckmarks?: boolean;
  placeholder?: string;
  searchPlaceholder?: string;
  emptyText?: string;
  defaultTab?: SelectorTab;
  title?: string;
  iconFallbackColor?: string;
  anchor?: "trigger" | "center";
  open?: boolean;
  onOpenChange?(open: boolean): void;
  disabled?: boolean;
  /** Extra classes of the trigger button. */
  className?: string;
  /** Id of the trigger, so a label can point at it. */
  id?: string;
  "aria-invalid"?: boolean;
  "aria-describedby"?: string;
}

/** Screens up to this width get the full-screen panel and larger rows. */
export const NARROW_MAX_WIDTH = 768;

export function ActivitySelector(props: ActivitySelectorProps) {
  const {
    activities,
    value,
    anchor = "trigger",
    placeholder = "Select activity...",
    title = "Select activity",
    showIcons = false,
    iconFallbackColor = "#374151",
  } = props;
  const narrow = !useMinWidth(NARROW_MAX_WIDTH + 1);
  const [ownOpen, setOwnOpen] = useState(false);
  const open = props.open ?? ownOpen;
  const setOpen = (next: boolean) => {
    if (props.open === undefined) setOwnOpen(next);
    props.onOpenChange?.(next);
  };
  const { suggestions, loading } = useSuggestions(open, props.contextActivityId);

  const excludedKey = [props.excludedId ?? "", ...(props.excludedIds ? [...props.excludedIds] : [])].join(",");
  const excludedIds = useMemo(() => {
    const ids = new Set<number>(props.excludedIds ? [...props.excludedIds] : []);
    if (props.excludedId !== null && props.excludedId !== undefined) ids.add(props.excludedId);
    return ids;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [excludedKey]);

  const pick = (id: number | null) => {
    props.onChange(id);
    setOpen(false);
  };

  const panel = (
    <SelectorPanel
      activities={activities}
      value={value}
      excludedIds={excludedIds}
      trackableOnly={props.trackableOnly ?? false}
      contextId={props.contextActivityId}
      showIcons={showIcons}
      showNone={props.showNone ?? true}
      showCheckmarks={props.showCheckmarks ?? true}
      searchPlaceholder={props.searchPlaceholder ?? "Search activities..."}
      emptyText={props.emptyText ?? "No activities found."}
      defaultTab={props.defaultTab ?? "recent"}
      iconFallbackColor={iconFallbackColor}
      narrow={narrow}
      suggestions={suggestions}
      loading={loading}
      autoFocusSearch={!narrow}
      onPick={pick}
    />
  );

  const selected = value === null || value === undefined ? undefined : activities.find((a) => a.id === value);
  const trigger = (
    <button
      type="button"
      id={props.id}
      role="combobox"
      aria-expanded={open}
      aria-haspopup="listbox"
      aria-invalid={props["aria-invalid"]}
      aria-describedby={props["aria-describedby"]}
      disabled={props.disabled}
      data-slot="activity-selector-trigger"
      className={cn(
        "flex h-9 w-full items-center gap-2 rounded-md border border-input bg-background px-3 text-left text-sm shadow-xs outline-none hover:bg-muted/50 focus-visible:ring-[3px] focus-visible:ring-primary/40 disabled:cursor-not-allowed disabled:opacity-50",
        props.className,
      )}
      onClick={narrow ? () => setOpen(true) : undefined}
    >
      {selected && showIcons && (
        <ActivityIcon
          icon={selected.icon}
          color={selected.icon_color || iconFallbackColor}
          place="selector"
          size={16}
        />
      )}
      <span
        className={cn("min-w-0 flex-1 truncate", value === null || value === undefined ? "text-muted-foreground" : "")}
      >
        {value === null || value === undefined ? placeholder : selected ? selected.name : "None"}
      </span>
      <ChevronsUpDown aria-hidden className="size-4 shrink-0 opacity-50" />
    </button>
  );

  if (anchor === "trigger" && !narrow) {
    return (
      <Popover.Root open={open} onOpenChange={setOpen}>
        <Popover.Trigger asChild>{trigger}</Popover.Trigger>
        <Popover.Portal>
          <Popover.Content
            align="start"
            sideOffset={4}
            data-slot="activity-selector"
            aria-label={title}
            onOpenAutoFocus={(e) => e.preventDefault()}
            className="z-[60] flex w-[var(--radix-popover-trigger-width)] min-w-56 flex-col overflow-hidden rounded-md border border-border bg-popover text-popover-foreground shadow-lg"
            style={{ maxHeight: "min(60vh, 24rem)" }}
          >
            {panel}
          </Popover.Content>
        </Popover.Portal>
      </Popover.Root>
    );
  }

  // Narrow screens and the centred form: a modal panel, which also keeps scrolling off the page.
  return (
    <>
      {anchor === "trigger" && trigger}
      <Dialog.Root open={open} onOpenChange={setOpen}>
        <Dialog.Portal>
          <Dialog.Overlay className="fixed inset-0 z-[60] bg-black/50" />
          <Dialog.Content
            data-slot="activity-selector"
            aria-describedby={undefined}
            onOpenAutoFocus={(e) => {
              // On narrow screens the on-screen keyboard should not cover the list at once.
              if (narrow) {
                e.preventDefault();
                (e.currentTarget as HTMLElement | null)?.focus();
              }
            }}
            className={cn(
              "fixed z-[60] flex flex-col overflow-hidden bg-popover text-popover-foreground shadow-xl outline-none",
              narrow
                ? "inset-0"
                : "top-1/2 left-1/2 max-h-[70vh] w-[28rem] max-w-[calc(100vw-2rem)] -translate-x-1/2 -translate-y-1/2 rounded-lg border border-border",
            )}
          >
            <div className="flex items-center justify-between border-b border-border px-3 py-2">
              <Dialog.Title className="text-sm font-semibold">{title}</Dialog.Title>
              <Dialog.Close
                aria-label="Close"
                className="rounded-md p-1 text-muted-foreground outline-none hover:bg-muted focus-visible:ring-[3px] focus-visible:ring-primary/40"
              >
                <X className="size-4" aria-hidden />
              </Dialog.Close>
            </div>
            {panel}
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>
    </>
  );
}
