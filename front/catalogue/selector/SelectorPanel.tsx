// The inside of the selector: tabs, search field and the list of choices with its highlight.
import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { Check } from "lucide-react";
import type { Activity } from "@front/core/api/types";
import { ActivityIcon } from "@front/catalogue/icons/ActivityIcon";
import { CHOSEN_TONE } from "@front/catalogue/form/actionTones";
import { Spinner } from "@front/ui/Spinner";
import { cn } from "@front/ui/cn";
import {
  azTabChoices,
  candidates,
  eligible,
  firstSelectable,
  isSelectable,
  moveHighlight,
  recentTabChoices,
  treeTabChoices,
  type Choice,
  type SelectorTab,
  type Suggestions,
} from "./choices";

const TABS: { id: SelectorTab; label: string }[] = [
  { id: "recent", label: "Recent" },
  { id: "tree", label: "Tree" },
  { id: "az", label: "A-Z" },
];

export interface SelectorPanelProps {
  activities: Activity[];
  value: number | null | undefined;
  excludedIds: ReadonlySet<number>;
  trackableOnly: boolean;
  contextId: number | null | undefined;
  showIcons: boolean;
  showNone: boolean;
  showCheckmarks: boolean;
  searchPlaceholder: string;
  emptyText: string;
  defaultTab: SelectorTab;
  iconFallbackColor: string;
  narrow: boolean;
  suggestions: Suggestions;
  loading: boolean;
  autoFocusSearch: boolean;
  onPick(id: number | null): void;
}

export function SelectorPanel(props: SelectorPanelProps) {
  const { activities, excludedIds, trackableOnly, contextId, suggestions, loading, narrow } = props;
  const [tab, setTab] = useState<SelectorTab>(props.defaultTab);
  const [search, setSearch] = useState("");
  const listId = useId();
  const searchRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);

  const showSpinner = tab === "recent" && loading;
  const choices = useMemo<Choice[]>(() => {
    const all = candidates(activities, { excludedIds });
    const items =
      tab === "recent"
        ? recentTabChoices(eligible(all, trackableOnly), suggestions, contextId, search)
        : tab === "tree"
          ? treeTabChoices(all, trackableOnly, search)
          : azTabChoices(eligible(all, trackableOnly), search);
    return props.showNone ? [{ kind: "none" }, ...items] : items;
  }, [activities, excludedIds, trackableOnly, contextId, suggestions, search, tab, props.showNone]);

  const [highlight, setHighlight] = useState(() => firstSelectable(choices));
  // The highlight returns to the first selectable choice whenever the list's basis changes.
  useEffect(() => {
    setHighlight(firstSelectable(choices));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [tab, search, showSpinner]);

  useEffect(() => {
    if (props.autoFocusSearch) searchRef.current?.focus();
  }, [props.autoFocusSearch]);

  useEffect(() => {
    const row = listRef.current?.querySelector<HTMLElement>(`[data-index="${highlight}"]`);
    row?.scrollIntoView?.({ block: "nearest" });
  }, [highlight]);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      if (showSpinner) return;
      const from = highlight < 0 ? -1 : highlight;
      setHighlight(moveHighlight(choices, from, event.key === "ArrowDown" ? 1 : -1));
    } else if (event.key === "Enter") {
      event.preventDefault();
      const choice = choices[highlight];
      if (!showSpinner && choice) pick(choice);
    }
  };

  const pick = (choice: Choice) => {
    if (isSelectable(choice)) props.onPick(choice.kind === "none" ? null : choice.activity.id);
  };

  const iconSize = narrow ? 22 : 16;
  const optionId = (i: number) => `${listId}-option-${i}`;
  const hasItems = choices.some((c) => c.kind === "activity");

  return (
    <div data-slot="activity-selector-panel" className="flex min-h-0 flex-1 flex-col">
      <div role="tablist" aria-label="Order" className="flex gap-1 border-b border-border p-1.5">
        {TABS.map((t) => (
          <button
            key={t.id}
            type="button"
            role="tab"
            aria-selected={tab === t.id}
            onClick={() => setTab(t.id)}
            className={cn(
              "flex-1 rounded-md px-2 py-1 text-xs font-medium outline-none focus-visible:ring-[3px] focus-visible:ring-primary/40",
              tab === t.id ? CHOSEN_TONE : "text-muted-foreground hover:bg-muted",
            )}
          >
            {t.label}
          </button>
        ))}
      </div>
      <div className="border-b border-border p-1.5">
        <input
          ref={searchRef}
          type="text"
          role="combobox"
          aria-expanded
          aria-controls={listId}
          aria-autocomplete="list"
          aria-activedescendant={!showSpinner && highlight >= 0 ? optionId(highlight) : undefined}
          aria-label={props.searchPlaceholder}
          placeholder={props.searchPlaceholder}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          onKeyDown={onKeyDown}
          className="w-full rounded-md border border-input bg-background px-2.5 py-1.5 text-sm outline-none focus-visible:ring-[3px] focus-visible:ring-primary/40"
        />
      </div>
      {showSpinner ? (
        <div role="status" aria-label="Loading activities" className="flex flex-1 items-center justify-center p-6">
          <Spinner className="size-5 text-muted-foreground" />
        </div>
      ) : (
        <div ref={listRef} className="min-h-0 flex-1 overflow-y-auto p-1">
          <div id={listId} role="listbox" aria-label="Activities">
            {choices.map((choice, i) => (
              <ChoiceRow
                key={choice.kind === "none" ? "none" : choice.activity.id}
                id={optionId(i)}
                index={i}
                choice={choice}
                tab={tab}
                highlighted={i === highlight}
                selected={
                  choice.kind === "none"
                    ? props.value === null || props.value === undefined
                    : choice.activity.id === props.value
                }
                showCheckmark={props.showCheckmarks}
                showIcon={props.showIcons}
                iconSize={iconSize}
                iconFallbackColor={props.iconFallbackColor}
                narrow={narrow}
                onHover={() => isSelectable(choice) && setHighlight(i)}
                onPick={() => pick(choice)}
              />
            ))}
          </div>
          {!hasItems && <p className="px-2 py-4 text-center text-sm text-muted-foreground">{props.emptyText}</p>}
        </div>
      )}
    </div>
  );
}

function ChoiceRow(props: {
  id: string;
  index: number;
  choice: Choice;
  tab: SelectorTab;
  highlighted: boolean;
  selected: boolean;
  showCheckmark: boolean;
  showIcon: boolean;
  iconSize: number;
  iconFallbackColor: string;
  narrow: boolean;
  onHover(): void;
  onPick(): void;
}) {
  const { choice } = props;
  const selectable = isSelectable(choice);
  const activity = choice.kind === "activity" ? choice.activity : null;
  const depth = choice.kind === "activity" && props.tab === "tree" ? choice.depth : 0;
  return (
    <>
      {choice.kind === "activity" && choice.sectionLabel && (
        <div
          aria-hidden
          className="px-2 pt-1.5 pb-1 text-[11px] font-semibold tracking-wide text-muted-foreground uppercase"
        >
          {choice.sectionLabel}
        </div>
      )}
      {choice.kind === "activity" && choice.divider && <div aria-hidden className="my-1 h-px bg-border" />}
      <div
        id={props.id}
        data-index={props.index}
        role="option"
        aria-selected={props.selected}
        aria-disabled={!selectable || undefined}
        onMouseMove={props.onHover}
        onMouseDown={(e) => e.preventDefault()}
        onClick={props.onPick}
        className={cn(
          "flex cursor-pointer items-center gap-2 rounded-md px-2 text-sm select-none",
          props.narrow ? "min-h-11 py-2 text-base" : "min-h-8 py-1",
          props.highlighted && "bg-muted text-foreground ring-1 ring-primary/50",
          !selectable && "cursor-default text-muted-foreground opacity-60",
        )}
      >
        {depth > 0 && (
          <span aria-hidden className="text-muted-foreground" style={{ marginLeft: (depth - 1) * 12 }}>
            └
          </span>
        )}
        {props.showIcon && activity && (
          <span
            className="inline-flex shrink-0 items-center justify-center"
            style={{ width: props.iconSize, height: props.iconSize }}
          >
            <ActivityIcon
              icon={activity.icon}
              color={activity.icon_color || props.iconFallbackColor}
              place="selector"
              size={props.iconSize}
            />
          </span>
        )}
        <span data-slot="choice-name" className="min-w-0 flex-1 truncate">
          {activity ? activity.name : "None"}
        </span>
        {props.showCheckmark && props.selected && <Check aria-hidden className="size-4 shrink-0 text-primary" />}
      </div>
    </>
  );
}
