// The sidebar's "update available" dot on the About button; starts the check once when shown.
import { useEffect } from "react";
import { cn } from "@front/ui/cn";
import { startSidebarUpdateCheck, useSidebarUpdateState } from "./sidebarUpdate";

export function UpdateDot({ className }: { className?: string }) {
  const { updateAvailable } = useSidebarUpdateState();
  useEffect(() => startSidebarUpdateCheck(), []);
  if (!updateAvailable) return null;
  return (
    <span
      data-testid="update-dot"
      aria-label="Update available"
      className={cn("absolute top-1 right-1 size-2 rounded-full bg-blue-500", className)}
    />
  );
}

/** The tooltip of the About button. */
export function useAboutTooltip(): string {
  return useSidebarUpdateState().updateAvailable ? "Update available" : "About";
}
