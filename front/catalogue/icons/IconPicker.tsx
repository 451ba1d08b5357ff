// The icon and emoji chooser of the activity form: two tabs, a bilingual search, and for vector
// icons a colour row and a "Save" step. Load it lazily: it pulls the emoji and keyword tables.
import { X } from "lucide-react";
import { useEffect, useId, useMemo, useState, type KeyboardEvent, type ReactNode } from "react";
import { Button } from "@front/ui/button";
import { cn } from "@front/ui/cn";
import { Spinner } from "@front/ui/Spinner";
import { colorName } from "../colorNames";
import { COLOR_PALETTE, DEFAULT_COLOR } from "../palette";
import { useFlagStyles } from "./flagStyles";
import { IconGlyph } from "./IconGlyph";
import { isIconName } from "./iconCategories";
import { iconLabel } from "./iconLabels";
import { flagCodeOf, ICON_PREFIX, vectorIconValue } from "./iconValue";
import { normalizeQuery, searchPicker, type PickerTables } from "./search";

export interface IconPickerProps {
  /** The current stored icon; an "icon:" value opens the icons tab with that icon marked. */
  value?: string | null;
  /** The colour vector icons are drawn in. */
  color?: string | null;
  /** Given, the picker shows the palette row and reports the chosen colour here. */
  onColorChange?(color: string): void;
  /** The chosen emoji, flag or "icon:<name>". */
  onSelect(icon: string): void;
  onClose(): void;
  /** Keeps the picker open after an emoji is chosen (the activity form closes it). */
  stayOpenOnEmoji?: boolean;
  className?: string;
}

type Tab = "emojis" | "icons";

let tablesPromise: Promise<PickerTables> | null = null;

function loadTables(): Promise<PickerTables> {
  tablesPromise ??= import("./pickerTables").then(
    (m) => m.PICKER_TABLES,
    (error: unknown) => {
      tablesPromise = null;
      throw error;
    },
  );
  return tablesPromise;
}

function usePickerTables(): PickerTables | null {
  const [tables, setTables] = useState<PickerTables | null>(null);
  useEffect(() => {
    let live = true;
    loadTables().then(
      (loaded) => live && setTables(loaded),
      (error: unknown) => console.error("Failed to load icon tables:", error),
    );
    return () => {
      live = false;
    };
  }, []);
  return tables;
}

const focusRing =
  "outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2 focus-visible:ring-offset-card";

/** The language emoji are named in: the page's own. */
function nameLanguage(): "en" | "ru" {
  return document.documentElement.lang.toLowerCase().startsWith("ru") ? "ru" : "en";
}

/**
 * Arrow keys move the focus among the items of a one-stop group (`[data-roving]`): left and right
 * one item, up and down one row of the columns shown, Home and End to the ends.
 */
function moveRoving(event: KeyboardEvent<HTMLElement>, rows = false) {
  const items = [...event.currentTarget.querySelectorAll<HTMLElement>("[data-roving]")];
  const index = items.indexOf(document.activeElement as HTMLElement);
  if (index < 0) return;
  const columns = rows
    ? getComputedStyle(event.currentTarget).gridTemplateColumns.split(" ").filter(Boolean).length || 1
    : 1;
  const steps: Record<string, number> = {
    ArrowLeft: -1,
    ArrowRight: 1,
    ArrowUp: -columns,
    ArrowDown: columns,
    Home: -index,
    End: items.length - 1 - index,
  };
  if (!(event.key in steps)) return;
  const next = items[index + steps[event.key]];
  event.preventDefault();
  next?.focus();
}

/** Which item of a one-stop group takes the Tab stop: the chosen one, else the first. */
function tabStop(keys: readonly string[], chosen: string | null): string | undefined {
  return chosen !== null && keys.includes(chosen) ? chosen : keys[0];
}

const onEnterOrSpace = (act: () => void) => (event: KeyboardEvent) => {
  if (event.key !== "Enter" && event.key !== " ") return;
  event.preventDefault();
  act();
};

function EmojiCell({
  emoji,
  name,
  selected,
  tabbable,
  onChoose,
}: {
  emoji: string;
  name: string;
  selected: boolean;
  tabbable: boolean;
  onChoose(emoji: string): void;
}) {
  const code = flagCodeOf(emoji);
  return (
    <div
      role="option"
      data-cell=""
      data-roving=""
      data-emoji={emoji}
      tabIndex={tabbable ? 0 : -1}
      title={name}
      aria-label={name}
      aria-selected={selected}
      onClick={() => onChoose(emoji)}
      onKeyDown={onEnterOrSpace(() => onChoose(emoji))}
      className={cn(
        "flex aspect-square cursor-pointer items-center justify-center rounded-md text-2xl hover:bg-muted",
        selected && "bg-muted ring-2 ring-primary",
        focusRing,
      )}
    >
      {code ? <span aria-hidden className={cn("fi rounded-[2px]", `fi-${code}`)} /> : <span aria-hidden>{emoji}</span>}
    </div>
  );
}

function IconCell({
  name,
  words,
  color,
  marked,
  tabbable,
  onMark,
}: {
  name: string;
  words?: string;
  color: string;
  marked: boolean;
  tabbable: boolean;
  onMark(name: string): void;
}) {
  return (
    <div
      role="option"
      data-cell=""
      data-roving=""
      data-icon={name}
      tabIndex={tabbable ? 0 : -1}
      title={words ?? name}
      aria-label={iconLabel(name)}
      aria-selected={marked}
      onClick={() => onMark(name)}
      onKeyDown={onEnterOrSpace(() => onMark(name))}
      className={cn(
        "flex aspect-square cursor-pointer items-center justify-center rounded-md hover:bg-muted",
        marked && "bg-muted ring-2 ring-primary",
        focusRing,
      )}
    >
      <IconGlyph name={name} size={24} color={color} />
    </div>
  );
}

// A listbox of cells, one Tab stop; the arrows move by the columns it currently shows.
function Grid({ kind, label, children }: { kind: Tab; label: string; children: ReactNode }) {
  return (
    <div
      role="listbox"
      aria-label={label}
      onKeyDown={(e) => moveRoving(e, true)}
      className={cn("grid gap-1", kind === "emojis" ? "grid-cols-6 sm:grid-cols-8" : "grid-cols-5 sm:grid-cols-6")}
    >
      {children}
    </div>
  );
}

/** One group of search hits: a heading, the first hits, and how many more there are. */
function ResultGroup({ kind, more, children }: { kind: Tab; more: number; children: ReactNode }) {
  const headingId = useId();
  const title = kind === "icons" ? "Icons" : "Emojis";
  return (
    <section aria-labelledby={headingId} className="flex flex-col gap-2">
      <h3 id={headingId} className="text-sm font-medium text-muted-foreground">
        {title}
      </h3>
      <Grid kind={kind} label={title}>
        {children}
      </Grid>
      {more > 0 && (
        <p className="text-xs text-muted-foreground">
          +{more} more {kind}
        </p>
      )}
    </section>
  );
}

export function IconPicker({
  value,
  color,
  onColorChange,
  onSelect,
  onClose,
  stayOpenOnEmoji = false,
  className,
}: IconPickerProps) {
  const ids = useId();
  const tables = usePickerTables();
  const startsOnIcon = value?.startsWith(ICON_PREFIX) ?? false;
  const [tab, setTab] = useState<Tab>(startsOnIcon ? "icons" : "emojis");
  const [category, setCategory] = useState(startsOnIcon ? "Sports" : "Smileys");
  const [query, setQuery] = useState("");
  const [marked, setMarked] = useState<string | null>(() => {
    const name = startsOnIcon ? value!.slice(ICON_PREFIX.length) : "";
    return isIconName(name) ? name : null;
  });
  const drawColor = color || DEFAULT_COLOR;
  const language = useMemo(nameLanguage, []);
  const searching = normalizeQuery(query) !== "";
  const result = useMemo(() => (tables && searching ? searchPicker(query, tables) : null), [tables, query, searching]);
  useFlagStyles(tab === "emojis" || searching);

  const switchTab = (next: Tab) => {
    setTab(next);
    setCategory(next === "icons" ? "Sports" : "Smileys");
    setQuery("");
  };

  const chooseEmoji = (emoji: string) => {
    onSelect(emoji);
    if (!stayOpenOnEmoji) onClose();
  };

  const save = () => {
    if (!marked) return;
    onSelect(vectorIconValue(marked));
    onClose();
  };

  const categories = tables ? (tab === "icons" ? tables.iconCategories : tables.emojiCategories) : [];
  const showIconFooter = searching ? (result?.icons.length ?? 0) > 0 || marked !== null : tab === "icons";

  const emojiName = (emoji: string) =>
    tables?.emojiNames.name(emoji, language) ?? tables?.emojiKeywords[emoji] ?? emoji;
  const emojiCells = (emojis: readonly string[]) => {
    const stop = tabStop(emojis, value ?? null);
    return emojis.map((emoji) => (
      <EmojiCell
        key={emoji}
        emoji={emoji}
        name={emojiName(emoji)}
        selected={value === emoji}
        tabbable={emoji === stop}
        onChoose={chooseEmoji}
      />
    ));
  };
  const iconCells = (names: readonly string[]) => {
    const stop = tabStop(names, marked);
    return names.map((name) => (
      <IconCell
        key={name}
        name={name}
        words={tables?.iconKeywords[name]}
        color={drawColor}
        marked={marked === name}
        tabbable={name === stop}
        onMark={setMarked}
      />
    ));
  };

  let body: ReactNode;
  if (!tables) {
    body = (
      <div role="status" aria-label="Loading" className="flex h-48 items-center justify-center">
        <Spinner className="size-6 text-muted-foreground" />
      </div>
    );
  } else if (result) {
    body =
      result.icons.length === 0 && result.emojis.length === 0 ? (
        <p className="py-8 text-center text-sm text-muted-foreground">No results found for "{query}"</p>
      ) : (
        <div className="flex flex-col gap-4">
          {result.icons.length > 0 && (
            <ResultGroup kind="icons" more={result.moreIcons}>
              {iconCells(result.icons)}
            </ResultGroup>
          )}
          {result.emojis.length > 0 && (
            <ResultGroup kind="emojis" more={result.moreEmojis}>
              {emojiCells(result.emojis)}
            </ResultGroup>
          )}
        </div>
      );
  } else {
    const current =
      tab === "icons"
        ? tables.iconCategories.find((c) => c.name === category)?.icons
        : tables.emojiCategories.find((c) => c.name === category)?.emojis;
    body = (
      <Grid kind={tab} label={category}>
        {tab === "icons" ? iconCells(current ?? []) : emojiCells(current ?? [])}
      </Grid>
    );
  }

  return (
    <div
      data-slot="icon-picker"
      className={cn("flex max-h-[85vh] min-h-0 flex-col bg-card text-card-foreground", className)}
    >
      <div className="flex items-center justify-between gap-2 px-5 pt-5">
        <h2 className="text-lg font-semibold">Select Icon or Emoji</h2>
        <Button variant="ghost" size="icon-sm" aria-label="Close" onClick={onClose}>
          <X />
        </Button>
      </div>

      <div className="relative mx-5 mt-3">
        {/* The search comes first: most people know what they look for. */}
        <input
          type="search"
          autoFocus
          value={query}
          onChange={(e) => setQuery(e.target.value)}
          placeholder="Search icons and emojis..."
          aria-label="Search icons and emojis"
          className={cn(
            "h-9 w-full rounded-md border border-input bg-background px-3 pr-9 text-sm text-foreground placeholder:text-muted-foreground [&::-webkit-search-cancel-button]:hidden",
            "outline-none focus-visible:ring-[3px] focus-visible:ring-primary/40",
          )}
        />
        {query !== "" && (
          <button
            type="button"
            aria-label="Clear search"
            onClick={() => setQuery("")}
            className={cn(
              "absolute top-1/2 right-1.5 flex size-6 -translate-y-1/2 items-center justify-center rounded text-muted-foreground hover:text-foreground",
              focusRing,
            )}
          >
            <X className="size-4" aria-hidden />
          </button>
        )}
      </div>

      <div
        role="tablist"
        aria-label="Icon kind"
        onKeyDown={(e) => {
          // The arrows switch the tab at once, as tabs do.
          if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
          e.preventDefault();
          const next = tab === "emojis" ? "icons" : "emojis";
          switchTab(next);
          e.currentTarget.querySelector<HTMLElement>(`[data-tab="${next}"]`)?.focus();
        }}
        className="mx-5 mt-3 grid grid-cols-2 gap-1 rounded-lg bg-muted p-1"
      >
        {(["emojis", "icons"] as const).map((t) => (
          <button
            key={t}
            type="button"
            role="tab"
            data-tab={t}
            aria-selected={tab === t}
            tabIndex={tab === t ? 0 : -1}
            onClick={() => switchTab(t)}
            className={cn(
              "rounded-md px-3 py-1.5 text-sm font-medium",
              tab === t ? "bg-card text-foreground shadow-sm" : "text-muted-foreground hover:text-foreground",
              focusRing,
            )}
          >
            {t === "emojis" ? "Emojis" : "Icons"}
          </button>
        ))}
      </div>

      {!searching && tables && (
        <div
          role="group"
          aria-label="Categories"
          onKeyDown={(e) => moveRoving(e)}
          className="mx-5 mt-3 flex flex-wrap gap-1"
        >
          {categories.map((c) => (
            <button
              key={c.name}
              type="button"
              data-roving=""
              tabIndex={c.name === category ? 0 : -1}
              aria-pressed={category === c.name}
              onClick={() => setCategory(c.name)}
              className={cn(
                "rounded-full px-2.5 py-1 text-xs font-medium",
                category === c.name ? "bg-foreground text-background" : "bg-muted text-foreground hover:bg-muted/70",
                focusRing,
              )}
            >
              {c.name}
            </button>
          ))}
        </div>
      )}

      <div className="mt-2 min-h-0 flex-1 overflow-y-auto px-5 pt-1 pb-3">{body}</div>

      {showIconFooter && tables && (
        <div className="flex flex-col gap-3 border-t border-border px-5 py-4">
          {onColorChange && (
            <div className="flex flex-col gap-2">
              <div className="text-sm font-medium" id={`${ids}-color`}>
                Icon Color
              </div>
              <div
                role="group"
                aria-labelledby={`${ids}-color`}
                onKeyDown={(e) => moveRoving(e)}
                className="flex flex-wrap gap-1.5"
              >
                {COLOR_PALETTE.map((hex) => (
                  <button
                    key={hex}
                    type="button"
                    data-roving=""
                    tabIndex={hex === tabStop(COLOR_PALETTE, drawColor) ? 0 : -1}
                    aria-label={`Select icon color ${colorName(hex)}`}
                    title={colorName(hex)}
                    aria-pressed={drawColor === hex}
                    onClick={() => onColorChange(hex)}
                    className={cn(
                      "size-6 rounded-full border border-black/10",
                      drawColor === hex && "ring-2 ring-foreground ring-offset-2 ring-offset-card",
                      focusRing,
                    )}
                    style={{ backgroundColor: hex }}
                  />
                ))}
              </div>
            </div>
          )}
          <div className="flex items-center justify-between gap-3">
            <div className="flex items-center gap-3 text-sm">
              {marked ? (
                <>
                  <div className="text-muted-foreground">Selected</div>
                  <IconGlyph name={marked} size={28} color={drawColor} label={iconLabel(marked)} />
                </>
              ) : (
                <div className="text-muted-foreground">Select an icon above</div>
              )}
            </div>
            <Button type="button" disabled={!marked} onClick={save}>
              Save
            </Button>
          </div>
        </div>
      )}
    </div>
  );
}

export default IconPicker;
