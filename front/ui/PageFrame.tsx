// The one content column every signed-in page sits in, so the left edge and width never differ.
import type { ReactNode } from "react";
import { cn } from "./cn";

export function PageFrame({ children, className, wide = false }: { children: ReactNode; className?: string; wide?: boolean }) {
  return (
    <main data-slot="page-frame" className={cn("mx-auto w-full px-6 py-6", wide ? "max-w-7xl" : "max-w-5xl", className)}>
      {children}
    </main>
  );
}
