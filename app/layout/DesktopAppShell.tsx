import type { ReactNode } from "react";
import { cn } from "@front/ui/cn";
import { TimezoneMismatchBanner } from "./TimezoneMismatchBanner";
import { useFrameVisible } from "./useFrameVisible";

/** Indents the page past the sidebar while the sidebar shows, with the time-zone banner on top. */
export function DesktopAppShell({ children }: { children: ReactNode }) {
  const framed = useFrameVisible();
  return (
    <div
      data-slot="app-shell"
      data-framed={framed ? "true" : "false"}
      className={cn("min-h-screen", framed && "pl-14")}
    >
      {framed && <TimezoneMismatchBanner />}
      {children}
    </div>
  );
}
