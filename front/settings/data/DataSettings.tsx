// The Data page: export of a range in four formats, and import from Orvella's own JSON,
// Timewarrior, Toggl Track and Clockify with a preview the user confirms.
import { useId, useState, type ChangeEvent } from "react";
import { apiClient } from "@front/core/api/ApiClient";
import { errorMessage } from "@front/core/api/errors";
import type {
  Activity,
  ExportFormat,
  ExportParams,
  ImportFormat,
  ImportPlan,
  ImportResult,
} from "@front/core/api/types";
import { dataCache } from "@front/core/cache/DataCache";
import { useIsOnline } from "@front/core/stores/ConnectivityState";
import { localDateString } from "@front/core/time/dates";
import { SettingsCard } from "@front/settings/SettingsCard";
import { Button } from "@front/ui/button";
import {
  EXPORT_FORMATS,
  EXPORT_RANGES,
  exportFileName,
  formatBytes,
  guessImportFormat,
  IMPORT_FORMATS,
  saveFile,
} from "./dataFiles";

const FIELD =
  "h-9 rounded-md border border-border bg-background px-3 text-sm text-foreground outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2 focus-visible:ring-offset-background";

function ExportCard() {
  const ids = useId();
  const today = localDateString();
  const [format, setFormat] = useState<ExportFormat>("json");
  const [periodType, setPeriodType] = useState<ExportParams["periodType"]>("all");
  const [date, setDate] = useState(today);
  const [startDate, setStartDate] = useState(today);
  const [endDate, setEndDate] = useState(today);
  const [received, setReceived] = useState<number | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const busy = received !== null;

  const run = async () => {
    const params: ExportParams = { format, periodType, date, startDate, endDate };
    setError(null);
    setStatus(null);
    setReceived(0);
    try {
      const file = await apiClient.exportData(params, setReceived);
      const name = exportFileName(params);
      saveFile(file, name);
      setStatus(`Saved ${name} (${formatBytes(file.size)}).`);
    } catch (e) {
      setError(errorMessage(e) ?? "The export failed.");
    } finally {
      setReceived(null);
    }
  };

  return (
    <SettingsCard title="Export" text="Take your data out as a file. Local times are in your profile's time zone.">
      <div className="flex flex-col gap-3">
        <label className="flex flex-col gap-1 text-sm" htmlFor={`${ids}-format`}>
          <span className="font-medium text-foreground">Format</span>
          <select
            id={`${ids}-format`}
            data-testid="export-format"
            className={FIELD}
            value={format}
            onChange={(e) => setFormat(e.target.value as ExportFormat)}
          >
            {EXPORT_FORMATS.map((f) => (
              <option key={f.value} value={f.value}>
                {f.label}
              </option>
            ))}
          </select>
        </label>
        <label className="flex flex-col gap-1 text-sm" htmlFor={`${ids}-range`}>
          <span className="font-medium text-foreground">Range</span>
          <select
            id={`${ids}-range`}
            data-testid="export-range"
            className={FIELD}
            value={periodType}
            onChange={(e) => setPeriodType(e.target.value as ExportParams["periodType"])}
          >
            {EXPORT_RANGES.map((r) => (
              <option key={r.value} value={r.value}>
                {r.label}
              </option>
            ))}
          </select>
        </label>
        {periodType !== "all" && periodType !== "custom" ? (
          <label className="flex flex-col gap-1 text-sm" htmlFor={`${ids}-date`}>
            <span className="font-medium text-foreground">The {periodType} containing</span>
            <input
              id={`${ids}-date`}
              data-testid="export-date"
              type="date"
              className={FIELD}
              value={date}
              onChange={(e) => setDate(e.target.value)}
            />
          </label>
        ) : null}
        {periodType === "custom" ? (
          <div className="flex flex-wrap gap-3">
            <label className="flex flex-col gap-1 text-sm" htmlFor={`${ids}-from`}>
              <span className="font-medium text-foreground">From</span>
              <input
                id={`${ids}-from`}
                data-testid="export-from"
                type="date"
                className={FIELD}
                value={startDate}
                onChange={(e) => setStartDate(e.target.value)}
              />
            </label>
            <label className="flex flex-col gap-1 text-sm" htmlFor={`${ids}-to`}>
              <span className="font-medium text-foreground">To</span>
              <input
                id={`${ids}-to`}
                data-testid="export-to"
                type="date"
                className={FIELD}
                value={endDate}
                onChange={(e) => setEndDate(e.target.value)}
              />
            </label>
          </div>
        ) : null}
        <div className="flex items-center gap-3">
          <Button type="button" data-testid="export-start" disabled={busy} onClick={() => void run()}>
            {busy ? "Exporting…" : "Export"}
          </Button>
          {busy ? (
            <span className="flex items-center gap-2 text-sm text-muted-foreground">
              <progress aria-label="Export progress" data-testid="export-progress" />
              <span aria-live="polite">{formatBytes(received ?? 0)} received</span>
            </span>
          ) : null}
        </div>
        {status ? (
          <p role="status" data-testid="export-status" className="text-sm text-foreground">
            {status}
          </p>
        ) : null}
        {error ? (
          <p role="alert" data-testid="export-error" className="text-sm text-red-700 dark:text-red-300">
            {error}
          </p>
        ) : null}
      </div>
    </SettingsCard>
  );
}

function when(iso: string | null): string {
  if (!iso) return "–";
  return new Date(iso).toLocaleString(undefined, { dateStyle: "medium", timeStyle: "short" });
}

type Stage = "idle" | "reading" | "checking" | "preview" | "importing" | "done";

function ImportCard() {
  const ids = useId();
  const online = useIsOnline();
  const [format, setFormat] = useState<ImportFormat>("orvella");
  const [content, setContent] = useState<string | null>(null);
  const [fileName, setFileName] = useState("");
  const [stage, setStage] = useState<Stage>("idle");
  const [readBytes, setReadBytes] = useState<[number, number]>([0, 0]);
  const [plan, setPlan] = useState<ImportPlan | null>(null);
  const [result, setResult] = useState<ImportResult | null>(null);
  const [mapping, setMapping] = useState<Record<string, number>>({});
  const [choices, setChoices] = useState<Activity[]>([]);
  const [error, setError] = useState<string | null>(null);

  const preview = async (text: string, chosenFormat: ImportFormat, chosen: Record<string, number>) => {
    setStage("checking");
    setError(null);
    try {
      const [answer, activities] = await Promise.all([
        apiClient.previewImport({ format: chosenFormat, content: text, mapping: chosen }),
        dataCache.read("listActivities", []),
      ]);
      setPlan(answer);
      setChoices(activities.filter((a) => a.trackable));
      setStage("preview");
    } catch (e) {
      setPlan(null);
      setError(errorMessage(e) ?? "The file could not be read.");
      setStage("idle");
    }
  };

  const pick = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    if (!file) return;
    setFileName(file.name);
    setPlan(null);
    setResult(null);
    setMapping({});
    setError(null);
    setStage("reading");
    const reader = new FileReader();
    reader.onprogress = (e) => setReadBytes([e.loaded, e.total]);
    reader.onerror = () => {
      setError("The file could not be read.");
      setStage("idle");
    };
    reader.onload = () => {
      const text = String(reader.result ?? "");
      setContent(text);
      const guessed = guessImportFormat(file.name, text.slice(0, 4096)) ?? format;
      setFormat(guessed);
      void preview(text, guessed, {});
    };
    reader.readAsText(file);
  };

  const changeFormat = (next: ImportFormat) => {
    setFormat(next);
    setMapping({});
    if (content !== null) void preview(content, next, {});
  };

  const changeMapping = (key: string, value: string) => {
    const next = { ...mapping };
    if (value === "") delete next[key];
    else next[key] = Number(value);
    setMapping(next);
    if (content !== null) void preview(content, format, next);
  };

  const apply = async () => {
    if (content === null) return;
    setStage("importing");
    setError(null);
    try {
      const done = await apiClient.importData({ format, content, mapping });
      setResult(done);
      setStage("done");
      void dataCache.fetchActivities().catch(() => undefined);
    } catch (e) {
      setError(errorMessage(e) ?? "The import failed.");
      setStage("preview");
    }
  };

  const working = stage === "reading" || stage === "checking" || stage === "importing";
  const progressLabel =
    stage === "reading"
      ? `Reading ${fileName}: ${formatBytes(readBytes[0])} of ${formatBytes(readBytes[1])}`
      : stage === "checking"
        ? "Checking the file…"
        : "Importing…";

  return (
    <SettingsCard
      title="Import"
      text="Bring in time tracked before: first a preview, then everything in one step. Entries already here are never changed."
    >
      <div className="flex flex-col gap-3">
        <label className="flex flex-col gap-1 text-sm" htmlFor={`${ids}-file`}>
          <span className="font-medium text-foreground">File</span>
          <input
            id={`${ids}-file`}
            data-testid="import-file"
            type="file"
            accept=".json,.csv,application/json,text/csv"
            className="text-sm text-foreground file:mr-3 file:rounded-md file:border file:border-border file:bg-background file:px-3 file:py-1.5 file:text-sm focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2 focus-visible:ring-offset-background"
            onChange={pick}
            disabled={working}
          />
        </label>
        <label className="flex flex-col gap-1 text-sm" htmlFor={`${ids}-format`}>
          <span className="font-medium text-foreground">The file is</span>
          <select
            id={`${ids}-format`}
            data-testid="import-format"
            className={FIELD}
            value={format}
            disabled={working}
            onChange={(e) => changeFormat(e.target.value as ImportFormat)}
          >
            {IMPORT_FORMATS.map((f) => (
              <option key={f.value} value={f.value}>
                {f.label}
              </option>
            ))}
          </select>
        </label>
        {working ? (
          <div className="flex items-center gap-2 text-sm text-muted-foreground">
            <progress
              aria-label="Import progress"
              data-testid="import-progress"
              {...(stage === "reading" && readBytes[1] > 0 ? { value: readBytes[0], max: readBytes[1] } : {})}
            />
            <span aria-live="polite">{progressLabel}</span>
          </div>
        ) : null}
        {error ? (
          <p role="alert" data-testid="import-error" className="text-sm text-red-700 dark:text-red-300">
            {error}
          </p>
        ) : null}
        {plan && stage !== "done" ? (
          <ImportPreview plan={plan} choices={choices} mapping={mapping} onMap={changeMapping} disabled={working} />
        ) : null}
        {plan && stage !== "done" ? (
          <div className="flex flex-col gap-2">
            <Button
              type="button"
              data-testid="import-start"
              disabled={working || !online || plan.entries_to_add === 0}
              onClick={() => void apply()}
              className="self-start"
            >
              {`Import ${plan.entries_to_add} ${plan.entries_to_add === 1 ? "entry" : "entries"}`}
            </Button>
            {!online ? (
              <p data-testid="import-offline" className="text-sm text-muted-foreground">
                Importing needs a connection to the service. You are offline.
              </p>
            ) : null}
          </div>
        ) : null}
        {result && stage === "done" ? (
          <p role="status" data-testid="import-result" className="text-sm text-foreground">
            {`Imported ${result.entries_added} ${result.entries_added === 1 ? "entry" : "entries"} and created ${
              result.activities_created
            } ${result.activities_created === 1 ? "activity" : "activities"}.`}
            {result.duplicates ? ` ${result.duplicates} were already here.` : ""}
            {result.overlap_count ? ` ${result.overlap_count} overlapped time already tracked and were skipped.` : ""}
          </p>
        ) : null}
      </div>
    </SettingsCard>
  );
}

function ImportPreview({
  plan,
  choices,
  mapping,
  onMap,
  disabled,
}: {
  plan: ImportPlan;
  choices: Activity[];
  mapping: Record<string, number>;
  onMap: (key: string, value: string) => void;
  disabled: boolean;
}) {
  const ids = useId();
  const trackable = plan.activities.filter((a) => a.trackable);
  return (
    <div data-testid="import-preview" className="flex flex-col gap-3 rounded-lg border border-border p-4 text-sm">
      <p data-testid="import-summary" className="text-foreground">
        {`${plan.entries_in_file} entries in the file, from ${when(plan.first_start)} to ${when(plan.last_end)}. `}
        {`${plan.entries_to_add} will be added`}
        {plan.duplicates ? `, ${plan.duplicates} ${plan.duplicates === 1 ? "is" : "are"} already here` : ""}
        {plan.overlap_count
          ? `, ${plan.overlap_count} ${plan.overlap_count === 1 ? "overlaps" : "overlap"} time already tracked and will be skipped`
          : ""}
        .
      </p>
      {plan.areas_created.length ? (
        <p className="text-muted-foreground">New life areas: {plan.areas_created.join(", ")}</p>
      ) : null}
      <table className="w-full text-left">
        <caption className="sr-only">Activities of the file</caption>
        <thead>
          <tr className="text-muted-foreground">
            <th scope="col" className="py-1 pr-3 font-medium">
              Activity in the file
            </th>
            <th scope="col" className="py-1 pr-3 font-medium">
              Entries
            </th>
            <th scope="col" className="py-1 font-medium">
              Goes to
            </th>
          </tr>
        </thead>
        <tbody>
          {trackable.map((a, i) => {
            const select = `${ids}-map-${i}`;
            return (
              <tr key={a.key} data-testid="import-activity" className="border-t border-border">
                <td className="py-1 pr-3 text-foreground">
                  <label htmlFor={select}>{a.path}</label>
                </td>
                <td className="py-1 pr-3 text-foreground">{a.entry_count}</td>
                <td className="py-1">
                  <select
                    id={select}
                    data-testid="import-mapping"
                    className={FIELD}
                    disabled={disabled}
                    value={mapping[a.key] !== undefined ? String(mapping[a.key]) : ""}
                    onChange={(e) => onMap(a.key, e.target.value)}
                  >
                    <option value="">
                      {a.existing_id !== null && mapping[a.key] === undefined
                        ? `Existing: ${a.existing_path ?? a.path}`
                        : "Create a new activity"}
                    </option>
                    {choices.map((c) => (
                      <option key={c.id} value={String(c.id)}>
                        {c.name}
                      </option>
                    ))}
                  </select>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      {plan.overlaps.length ? (
        <div>
          <p className="font-medium text-foreground">Skipped because they overlap time already tracked:</p>
          <ul data-testid="import-overlaps" className="mt-1 list-disc pl-5 text-muted-foreground">
            {plan.overlaps.map((o) => (
              <li key={`${o.line}-${o.start}`}>
                {`Line ${o.line}: ${o.activity}, ${when(o.start)} – ${when(o.end)}`}
                {o.other_line ? ` (overlaps line ${o.other_line} of the file)` : ""}
              </li>
            ))}
          </ul>
          {plan.overlap_count > plan.overlaps.length ? (
            <p className="text-muted-foreground">{`and ${plan.overlap_count - plan.overlaps.length} more.`}</p>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}

export function DataSettings() {
  return (
    <div className="flex flex-col gap-4">
      <ExportCard />
      <ImportCard />
    </div>
  );
}
