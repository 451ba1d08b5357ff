// The rows that share a trackable activity out over life areas, with the ring below them.
import { useState } from "react";
import { Check, ChevronDown, Plus, Trash2 } from "lucide-react";
import { Select } from "radix-ui";
import type { Area } from "@front/core/api/types";
import { areaColor } from "@front/catalogue/areas/areaRules";
import { Button } from "@front/ui/button";
import { AreaShareEditor } from "./AreaShareEditor";
import {
  addAssignmentRow,
  applyTypedPercentage,
  parsePercentage,
  removeAssignmentRow,
  type AssignmentRow,
} from "./assignments";

export function AssignmentEditor({
  rows,
  areas,
  onChange,
  error,
  errorId,
  disabled,
}: {
  rows: AssignmentRow[];
  areas: Area[];
  onChange(rows: AssignmentRow[]): void;
  error?: string | null;
  errorId: string;
  disabled?: boolean;
}) {
  // The text being typed into a percentage field; the share rule runs when the field is left.
  const [draft, setDraft] = useState<{ index: number; text: string } | null>(null);
  const used = new Set(rows.map((r) => r.area_id));
  const allUsed = areas.every((a) => used.has(a.id));

  const commitDraft = () => {
    if (!draft) return;
    const { index, text } = draft;
    setDraft(null);
    if (index < rows.length) onChange(applyTypedPercentage(rows, index, parsePercentage(text)));
  };

  const setArea = (index: number, areaId: number) =>
    onChange(rows.map((r, i) => (i === index ? { ...r, area_id: areaId } : r)));

  return (
    <div data-slot="assignment-editor" className="flex flex-col gap-2">
      {rows.length === 0 && (error ? null : <p className="text-sm text-muted-foreground">No area assignments yet.</p>)}
      {rows.map((row, index) => {
        const area = areas.find((a) => a.id === row.area_id);
        const choices = areas.filter(
          (a) => a.id === row.area_id || !rows.some((r, i) => i !== index && r.area_id === a.id),
        );
        const label = area ? area.name : `row ${index + 1}`;
        return (
          <div key={index} className="flex items-center gap-2" data-slot="assignment-row">
            <Select.Root
              value={row.area_id === null ? undefined : String(row.area_id)}
              onValueChange={(v) => setArea(index, Number(v))}
              disabled={disabled}
            >
              <Select.Trigger
                aria-label={`Area of ${label}`}
                className="flex h-9 min-w-0 flex-1 items-center gap-2 rounded-md border border-input bg-background px-2.5 text-sm outline-none focus-visible:ring-[3px] focus-visible:ring-primary/40 disabled:opacity-50 data-[placeholder]:text-muted-foreground"
              >
                <Select.Value placeholder="Select area..." />
                <Select.Icon className="ml-auto">
                  <ChevronDown className="size-4 opacity-50" aria-hidden />
                </Select.Icon>
              </Select.Trigger>
              <Select.Portal>
                <Select.Content
                  position="popper"
                  sideOffset={4}
                  className="z-[70] max-h-64 min-w-[var(--radix-select-trigger-width)] overflow-hidden rounded-md border border-border bg-popover text-popover-foreground shadow-lg"
                >
                  <Select.Viewport className="p-1">
                    {choices.map((a) => (
                      <Select.Item
                        key={a.id}
                        value={String(a.id)}
                        className="relative flex cursor-pointer items-center gap-2 rounded-sm py-1.5 pr-7 pl-2 text-sm outline-none select-none data-[highlighted]:bg-muted"
                      >
                        <span
                          aria-hidden
                          className="inline-block size-2.5 shrink-0 rounded-full"
                          style={{ background: areaColor(a) }}
                        />
                        <Select.ItemText>{a.name}</Select.ItemText>
                        <Select.ItemIndicator className="absolute right-2">
                          <Check className="size-4" aria-hidden />
                        </Select.ItemIndicator>
                      </Select.Item>
                    ))}
                  </Select.Viewport>
                </Select.Content>
              </Select.Portal>
            </Select.Root>
            <div className="flex items-center rounded-md border border-input bg-background focus-within:ring-[3px] focus-within:ring-primary/40">
              <input
                type="text"
                inputMode="numeric"
                aria-label={`Percentage for ${label}`}
                disabled={disabled}
                value={draft?.index === index ? draft.text : String(row.percentage)}
                onFocus={(e) => e.currentTarget.select()}
                onChange={(e) => setDraft({ index, text: e.target.value.replace(/[^0-9]/g, "") })}
                onBlur={commitDraft}
                onKeyDown={(e) => {
                  if (e.key === "Enter") {
                    e.preventDefault();
                    commitDraft();
                  }
                }}
                className="h-9 w-12 bg-transparent pl-2 text-right text-sm tabular-nums outline-none"
              />
              <span className="pr-2 pl-0.5 text-sm text-muted-foreground">%</span>
            </div>
            <Button
              type="button"
              variant="ghost"
              size="icon-sm"
              aria-label={`Remove ${label}`}
              disabled={disabled}
              onClick={() => {
                setDraft(null);
                onChange(removeAssignmentRow(rows, index));
              }}
            >
              <Trash2 aria-hidden />
            </Button>
          </div>
        );
      })}
      {error && (
        <p id={errorId} role="alert" data-error-field="assignments" className="text-sm text-red-600 dark:text-red-400">
          {error}
        </p>
      )}
      <Button
        type="button"
        variant="outline"
        size="sm"
        className="self-start"
        disabled={disabled || allUsed}
        onClick={() =>
          onChange(
            addAssignmentRow(
              rows,
              areas.map((a) => a.id),
            ),
          )
        }
      >
        <Plus aria-hidden />
        Add Area
      </Button>
      {rows.length > 0 && rows.every((r) => r.area_id !== null) && (
        <AreaShareEditor
          slices={rows.map((r) => ({ area_id: r.area_id as number, percentage: r.percentage }))}
          areas={areas}
          disabled={disabled}
          onCommit={(percentages) => onChange(rows.map((r, i) => ({ ...r, percentage: percentages[i] })))}
        />
      )}
    </div>
  );
}
