// What the Data page knows about files: their names, the import format a file most likely has,
// and how a download is handed to the browser (or the desktop shell's save dialog).
import type { ExportFormat, ExportParams, ImportFormat } from "@front/core/api/types";

export const EXPORT_FORMATS: { value: ExportFormat; label: string; extension: string }[] = [
  { value: "json", label: "Orvella JSON (complete, for a backup or another account)", extension: "json" },
  { value: "csv", label: "CSV (spreadsheets, Toggl Track columns)", extension: "csv" },
  { value: "ics", label: "iCalendar (.ics)", extension: "ics" },
  { value: "timewarrior", label: "Timewarrior (timew export)", extension: "json" },
];

export const IMPORT_FORMATS: { value: ImportFormat; label: string }[] = [
  { value: "orvella", label: "Orvella JSON" },
  { value: "timewarrior", label: "Timewarrior (timew export)" },
  { value: "toggl", label: "Toggl Track CSV" },
  { value: "clockify", label: "Clockify CSV" },
];

export const EXPORT_RANGES: { value: ExportParams["periodType"]; label: string }[] = [
  { value: "all", label: "Everything" },
  { value: "day", label: "Day" },
  { value: "week", label: "Week" },
  { value: "month", label: "Month" },
  { value: "quarter", label: "Quarter" },
  { value: "year", label: "Year" },
  { value: "custom", label: "Custom range" },
];

/** "orvella-2025-03-10-week.csv", "orvella-all.json". */
export function exportFileName(params: ExportParams): string {
  const extension = EXPORT_FORMATS.find((f) => f.value === params.format)?.extension ?? "txt";
  const kind = params.format === "timewarrior" ? "-timewarrior" : "";
  let range = "all";
  if (params.periodType === "custom") range = `${params.startDate ?? ""}-to-${params.endDate ?? ""}`;
  else if (params.periodType !== "all") range = `${params.date ?? ""}-${params.periodType}`;
  return `orvella-${range}${kind}.${extension}`;
}

/** The import format a file's name and first bytes point to; null when nothing tells. */
export function guessImportFormat(name: string, head: string): ImportFormat | null {
  const start = head.replace(/^\uFEFF/, "").trimStart();
  if (start.startsWith("{") && /"format"\s*:\s*"orvella"/.test(start.slice(0, 200))) return "orvella";
  if (start.startsWith("[")) return "timewarrior";
  const header = start.split(/\r?\n/, 1)[0]?.toLowerCase() ?? "";
  if (header.includes("duration (h)") || header.includes("start date,start time,duration")) return "clockify";
  if (header.includes("start date") && header.includes("start time")) return "toggl";
  if (name.toLowerCase().endsWith(".csv")) return "toggl";
  return null;
}

/** "1.2 MB", "640 kB", "12 B". */
export function formatBytes(bytes: number): string {
  if (bytes >= 1_000_000) return `${(bytes / 1_000_000).toFixed(1)} MB`;
  if (bytes >= 1_000) return `${Math.round(bytes / 1_000)} kB`;
  return `${bytes} B`;
}

/**
 * Saves the file through the browser's download: an object URL on a link with `download`. The
 * desktop shell turns that download into a save dialog.
 */
export function saveFile(file: Blob, name: string): void {
  const url = URL.createObjectURL(file);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.rel = "noopener";
  link.style.display = "none";
  document.body.appendChild(link);
  link.click();
  link.remove();
  // The download has taken its copy once the click's task is over.
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}
