import { cn } from "@front/ui/cn";
import { clockTime } from "./timeFormats";

/** The rule at the top of today's strip; it turns red while a dragged edge is within 2 s of now. */
export function NowLine({ now, warn }: { now: number; warn: boolean }) {
  const time = clockTime(now, true);
  return (
    <div data-slot="now-line" className="relative my-3 flex items-center" aria-live="off">
      <div className={cn("h-0.5 flex-1", warn ? "bg-red-500" : "bg-blue-500")} />
      {/* A div, not a span: WebKitGTK drops a span laid out as a flex item from its tree. */}
      <div
        className={cn(
          "ml-2 rounded-full px-2.5 py-0.5 text-xs font-semibold text-white tabular-nums",
          warn ? "bg-red-600" : "bg-blue-600",
        )}
      >
        {warn ? `Now · ${time}` : `Now ${time}`}
      </div>
    </div>
  );
}
