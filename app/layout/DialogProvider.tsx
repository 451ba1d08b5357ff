// Registry of open dialogs, so a host back button can close the topmost one.
import { createContext, useCallback, useContext, useMemo, useRef, type ReactNode } from "react";

interface DialogContextValue {
  registerDialog(id: string, close: () => void): void;
  unregisterDialog(id: string): void;
  closeTopDialog(): boolean;
}

const DialogContext = createContext<DialogContextValue | null>(null);

export function DialogProvider({ children }: { children: ReactNode }) {
  const stack = useRef<{ id: string; close: () => void }[]>([]);
  const registerDialog = useCallback((id: string, close: () => void) => {
    stack.current = [...stack.current.filter((d) => d.id !== id), { id, close }];
  }, []);
  const unregisterDialog = useCallback((id: string) => {
    stack.current = stack.current.filter((d) => d.id !== id);
  }, []);
  const closeTopDialog = useCallback(() => {
    const top = stack.current[stack.current.length - 1];
    if (!top) return false;
    top.close();
    return true;
  }, []);
  const value = useMemo(
    () => ({ registerDialog, unregisterDialog, closeTopDialog }),
    [registerDialog, unregisterDialog, closeTopDialog],
  );
  return <DialogContext.Provider value={value}>{children}</DialogContext.Provider>;
}

export function useDialogs(): DialogContextValue {
  const context = useContext(DialogContext);
  if (!context) throw new Error("useDialogs must be used within a DialogProvider");
  return context;
}
