// The one content column every signed-in page sits in. Its left edge is the same on every page
// (no centring), so moving between pages never shifts the content sideways; wide pages only reach
// further to the right. A frame inside another (a settings page inside the settings frame) adds
// neither a second landmark nor a second indent.
import { createContext, useContext, type ReactNode } from "react";
import { cn } from "./cn";

const InsideFrame = createContext(false);

export function PageFrame({
  children,
  className,
  wide = false,
}: {
  children: ReactNode;
  className?: string;
  wide?: boolean;
}) {
  if (useContext(InsideFrame)) return <div className={cn("flex flex-col", className)}>{children}</div>;
  return (
    <InsideFrame.Provider value={true}>
      <main data-slot="page-frame" className={cn("w-full px-6 py-6", wide ? "max-w-7xl" : "max-w-5xl", className)}>
        {children}
      </main>
    </InsideFrame.Provider>
  );
}
