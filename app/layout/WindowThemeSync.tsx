import { useEffect } from "react";
import { isDesktopShell, setWindowTheme } from "@front/core/shell/bridge";
import { useTheme } from "./ThemeProvider";

/** Inside the desktop shell, makes the native window follow every change of the resolved theme. */
export function WindowThemeSync() {
  const { resolvedTheme } = useTheme();
  useEffect(() => {
    if (!isDesktopShell()) return;
    setWindowTheme(resolvedTheme).catch((error: unknown) => console.warn("Window theme sync failed:", error));
  }, [resolvedTheme]);
  return null;
}
