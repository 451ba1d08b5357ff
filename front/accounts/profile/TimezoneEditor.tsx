// The profile's time-zone picker: a searchable pop-up list and Save / Cancel for the pending choice.
import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { Check, ChevronsUpDown, Globe } from "lucide-react";
import { Popover } from "radix-ui";
import { Button } from "@front/ui/button";
import { cn } from "@front/ui/cn";
import { fieldErrorsOf, messageOf, readFieldError } from "../formRules";
import { filterTimezones, timezoneLabel } from "../timezones";
import { Spinner } from "../ui/Spinner";

const SAVED_SHOWN_MS = 2000;

export function TimezoneEditor({ value, onSave }: { value: string; onSave(zone: string): Promise<void> }) {
  const [pending, setPending] = useState(value);
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [savedZone, setSavedZone] = useState<string | null>(null);
  const searchInput = useRef<HTMLInputElement>(null);

  // A new saved value from outside (another device, a refresh) becomes the pending one.
  useEffect(() => setPending(value), [value]);

  useEffect(() => {
    if (!savedZone) return;
    const timer = setTimeout(() => setSavedZone(null), SAVED_SHOWN_MS);
    return () => clearTimeout(timer);
  }, [savedZone]);

  const regions = useMemo(() => filterTimezones(search), [search]);
  // Arrow keys move through the matches in the order shown; Enter chooses the highlighted one.
  const matches = useMemo(() => regions.flatMap((r) => r.zones), [regions]);
  const [active, setActive] = useState(0);
  const listId = useId();
  const optionId = (zone: string) => `${listId}-${zone.replace(/[^A-Za-z0-9_-]/g, "_")}`;
  useEffect(() => setActive(0), [search]);
  const activeZone = matches[Math.min(active, matches.length - 1)];
  useEffect(() => {
    if (!open || !activeZone) return;
    document.getElementById(optionId(activeZone))?.scrollIntoView?.({ block: "nearest" });
    // optionId depends only on the list id, which never changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, activeZone]);
  const language = typeof navigator !== "undefined" ? navigator.language : undefined;
  // Formatting an offset is slow enough to feel on every key press over 72 rows: once per opening.
  const labels = useMemo(() => new Map<string, string>(), [open]); // eslint-disable-line react-hooks/exhaustive-deps
  const label = (zone: string) => {
    let text = labels.get(zone);
    if (text === undefined) {
      text = timezoneLabel(zone, new Date(), language);
      labels.set(zone, text);
    }
    return text;
  };

  const changeOpen = (next: boolean) => {
    setOpen(next);
    if (!next) setSearch("");
  };

  const choose = (zone: string) => {
    setPending(zone);
    setError(null);
    setSavedZone(null);
    changeOpen(false);
  };

  const onSearchKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      if (matches.length === 0) return;
      const step = event.key === "ArrowDown" ? 1 : -1;
      setActive((i) => (Math.min(i, matches.length - 1) + step + matches.length) % matches.length);
    } else if (event.key === "Enter") {
      event.preventDefault();
      if (activeZone) choose(activeZone);
    }
  };

  const save = async () => {
    if (pending === value) return;
    setSaving(true);
    setError(null);
    setSavedZone(null);
    const zone = pending;
    try {
      await onSave(zone);
      setSavedZone(zone);
    } catch (failure) {
      setError(readFieldError(fieldErrorsOf(failure), "timezone") ?? messageOf(failure) ?? "Failed to update timezone");
    } finally {
      setSaving(false);
    }
  };

  return (
    <div data-testid="timezone-editor" className="flex flex-col gap-2">
      <h3 className="flex items-center gap-2 text-sm font-medium text-foreground">
        <Globe aria-hidden className="size-4 text-muted-foreground" /> Timezone
      </h3>
      <div className="flex flex-wrap items-center gap-2">
        <Popover.Root open={open} onOpenChange={changeOpen}>
          <Popover.Trigger asChild>
            <button
              type="button"
              role="combobox"
              aria-expanded={open}
              aria-label="Timezone"
              data-testid="timezone-button"
              disabled={saving}
              className="flex h-9 min-w-56 items-center justify-between gap-2 rounded-md border border-border bg-background px-3 text-sm text-foreground shadow-xs disabled:opacity-50"
            >
              <span className="truncate">{label(pending)}</span>
              <ChevronsUpDown aria-hidden className="size-4 shrink-0 text-muted-foreground" />
            </button>
          </Popover.Trigger>
          <Popover.Portal>
            <Popover.Content
              align="end"
              sideOffset={4}
              onOpenAutoFocus={(e) => {
                e.preventDefault();
                searchInput.current?.focus();
              }}
              className="z-50 w-72 rounded-md border border-border bg-popover p-0 text-popover-foreground shadow-md"
            >
              <input
                ref={searchInput}
                value={search}
                onChange={(e) => setSearch(e.target.value)}
                onKeyDown={onSearchKey}
                placeholder="Search timezone..."
                aria-label="Search timezone"
                role="combobox"
                aria-expanded
                aria-controls={listId}
                aria-autocomplete="list"
                aria-activedescendant={activeZone ? optionId(activeZone) : undefined}
                className="h-9 w-full border-b border-border bg-transparent px-3 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-inset"
              />
              <div id={listId} role="listbox" aria-label="Timezones" className="max-h-72 overflow-y-auto p-1">
                {regions.length === 0 ? (
                  <p className="py-6 text-center text-sm text-muted-foreground">No timezone found.</p>
                ) : (
                  regions.map(({ region, zones }) => (
                    <div key={region} role="group" aria-label={region}>
                      <p className="px-2 pt-2 pb-1 text-xs font-medium text-muted-foreground">{region}</p>
                      {zones.map((zone) => (
                        <button
                          type="button"
                          role="option"
                          id={optionId(zone)}
                          tabIndex={-1}
                          aria-selected={zone === pending}
                          key={zone}
                          data-zone={zone}
                          data-active={zone === activeZone || undefined}
                          onClick={() => choose(zone)}
                          onMouseMove={() => setActive(matches.indexOf(zone))}
                          className="flex w-full items-center justify-between rounded-sm px-2 py-1.5 text-left text-sm hover:bg-muted data-[active]:bg-muted"
                        >
                          <span>{label(zone)}</span>
                          <Check aria-hidden className={cn("size-4", zone === pending ? "opacity-100" : "opacity-0")} />
                        </button>
                      ))}
                    </div>
                  ))
                )}
              </div>
            </Popover.Content>
          </Popover.Portal>
        </Popover.Root>
        {pending !== value ? (
          <>
            <Button
              size="sm"
              variant="outline"
              disabled={saving}
              onClick={() => {
                setPending(value);
                setError(null);
              }}
            >
              Cancel
            </Button>
            <Button size="sm" disabled={saving} onClick={() => void save()}>
              {saving ? (
                <>
                  <Spinner /> Saving...
                </>
              ) : (
                "Save"
              )}
            </Button>
          </>
        ) : null}
        {savedZone && savedZone === pending && pending === value ? (
          <span className="flex items-center gap-1 text-sm text-emerald-600 dark:text-emerald-400">
            <Check aria-hidden className="size-4" /> Saved
          </span>
        ) : null}
      </div>
      {error ? <p className="text-sm text-red-500">{error}</p> : null}
    </div>
  );
}
