// Frame of the public account pages: the site header outside the desktop shell (and always
// when `withHeader`), nothing else.
import type { ReactNode } from "react";
import { isDesktopShell } from "@front/core/shell/bridge";

export function PublicPage({ children, withHeader = false }: { children: ReactNode; withHeader?: boolean }) {
  const showHeader = withHeader || !isDesktopShell();
  return (
    <div data-slot="public-page" data-header={showHeader ? "shown" : "hidden"} className="min-h-screen bg-background">
      {children}
    </div>
  );
}
