// The line shown beside catalogue controls that need the service while the client is offline.
import { cn } from "@front/ui/cn";

export const OFFLINE_HINT = "Not available offline";

export function OfflineHint({ className }: { className?: string }) {
  return (
    <span data-slot="offline-hint" className={cn("text-xs text-muted-foreground", className)}>
      {OFFLINE_HINT}
    </span>
  );
}
