// Frame of the public account pages; the route table adds the site header around them.
import type { ReactNode } from "react";

export function PublicPage({ children }: { children: ReactNode; withHeader?: boolean }) {
  return (
    <div data-slot="public-page" className="bg-background">
      {children}
    </div>
  );
}
