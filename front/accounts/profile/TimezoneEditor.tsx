// The profile's time-zone picker: a searchable pop-up list and Save / Cancel for the pending choice.
import { useEffect, useMemo, useRef, useState } from "react";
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
  const language = typeof navigator !== "undefined" ? navigator.language : undefined;
  const label = (zone: string) => timezoneLabel(zone, new Date(), language);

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
                placeholder="Search timezone..."
                className="h-9 w-full border-b border-border bg-transparent px-3 text-sm outline-none"
              />
              <div role="listbox" className="max-h-72 overflow-y-auto p-1">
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
                          aria-selected={zone === pending}
                          key={zone}
                          data-zone={zone}
                          onClick={() => choose(zone)}
                          className="flex w-full items-center justify-between rounded-sm px-2 py-1.5 text-left text-sm hover:bg-accent hover:text-accent-foreground"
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
