import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { cn } from "./cn";
import { layer } from "./layers";
import { useIsOnline } from "@front/core/stores/ConnectivityState";

export type ToastVariant = "info" | "success" | "error";

/** A button in the toast; pressing it closes the toast. */
export interface ToastAction {
  label: string;
  onClick(): void;
  /** The button is disabled while the device is offline, and then says this. */
  offlineLabel?: string;
}

function ToastButton({ action, onPress }: { action: ToastAction; onPress(): void }) {
  const online = useIsOnline();
  const blocked = action.offlineLabel !== undefined && !online;
  return (
    <button
      type="button"
      className="rounded-md px-2 py-1 font-medium underline-offset-2 hover:underline disabled:opacity-50"
      disabled={blocked}
      onClick={onPress}
    >
      {blocked ? action.offlineLabel : action.label}
    </button>
  );
}

export interface Toast {
  id: number;
  message: string;
  variant: ToastVariant;
  timeoutMs: number;
  action?: ToastAction;
}

export interface ToastContextValue {
  showToast(message: string, variant?: ToastVariant, timeoutMs?: number, action?: ToastAction): void;
}

const ToastContext = createContext<ToastContextValue | null>(null);

const VARIANT_CLASSES: Record<ToastVariant, string> = {
  error: "border-red-300 bg-red-50 text-red-800 dark:border-red-800 dark:bg-red-950 dark:text-red-200",
  success:
    "border-emerald-300 bg-emerald-50 text-emerald-800 dark:border-emerald-800 dark:bg-emerald-950 dark:text-emerald-200",
  info: "border-slate-300 bg-slate-50 text-slate-800 dark:border-slate-700 dark:bg-slate-900 dark:text-slate-200",
};

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<Toast[]>([]);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach((timer) => clearTimeout(timer));
  }, []);

  const showToast = useCallback(
    (message: string, variant: ToastVariant = "info", timeoutMs = 4000, action?: ToastAction) => {
      const toast: Toast = { id: Date.now() + Math.random(), message, variant, timeoutMs, action };
      setToasts((list) => [...list, toast]);
      const timer = setTimeout(() => {
        timers.current.delete(timer);
        setToasts((list) => list.filter((t) => t.id !== toast.id));
      }, timeoutMs);
      timers.current.add(timer);
    },
    [],
  );
  const dismiss = useCallback((id: number) => setToasts((list) => list.filter((t) => t.id !== id)), []);

  const value = useMemo(() => ({ showToast }), [showToast]);

  return (
    <ToastContext.Provider value={value}>
      {children}
      <div
        data-slot="toaster"
        className={cn("pointer-events-none fixed top-4 right-4 flex flex-col gap-2", layer.toast)}
      >
        {toasts.map((toast) => (
          <div
            key={toast.id}
            role="alert"
            data-variant={toast.variant}
            className={cn(
              "pointer-events-auto min-w-60 max-w-96 rounded-lg border px-4 py-3 text-sm shadow-lg",
              VARIANT_CLASSES[toast.variant],
            )}
          >
            {toast.action ? (
              <div className="flex items-center justify-between gap-3">
                <span>{toast.message}</span>
                <ToastButton
                  action={toast.action}
                  onPress={() => {
                    dismiss(toast.id);
                    toast.action?.onClick();
                  }}
                />
              </div>
            ) : (
              toast.message
            )}
          </div>
        ))}
      </div>
    </ToastContext.Provider>
  );
}

export function useToast(): ToastContextValue {
  const context = useContext(ToastContext);
  if (!context) throw new Error("useToast must be used within ToastProvider");
  return context;
}
