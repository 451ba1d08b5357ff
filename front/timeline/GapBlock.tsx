import { X } from "lucide-react";
import { cn } from "@front/ui/cn";
import { durationWithSeconds } from "./timeFormats";

/** An untracked stretch between two entries; it turns red and shakes while a drag is closing it. */
export function GapBlock({ seconds, height, closing }: { seconds: number; height: number; closing: boolean }) {
  return (
    <li
      data-slot="timeline-gap"
      style={{ height }}
      className={cn(
        "my-1 flex flex-col items-center justify-center gap-1 rounded-lg border-2 border-dashed text-sm transition-[height] duration-150",
        closing
          ? "animate-[timeline-shake_0.3s_ease-in-out_infinite] border-red-500 bg-red-50 text-red-700 dark:bg-red-950 dark:text-red-300"
          : "border-border text-muted-foreground",
      )}
    >
      {closing ? (
        <X className="size-5" aria-label="Gap closes" />
      ) : (
        <>
          {/* Divs, not spans: WebKitGTK drops a span laid out as a flex item from its tree. */}
          <div>No Time Tracked</div>
          <div className="font-mono text-xs tabular-nums">{durationWithSeconds(seconds)}</div>
        </>
      )}
    </li>
  );
}
