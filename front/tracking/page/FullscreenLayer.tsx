// Fullscreen mode of the tracking page: a layer over the whole viewport with two panes, the
// activity board and today's timeline, switched by dots, arrow keys, swipes and sideways wheel.
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { useLocation, useNavigate } from "react-router";
import { Minimize2 } from "lucide-react";
import { isDesktopShell, setFullscreen } from "@front/core/shell/bridge";
import { Tooltip } from "@front/ui/tooltip";
import { cn } from "@front/ui/cn";
import { layer } from "@front/ui/layers";
import { paneAfterSwipe, paneAfterWheel, PANES, swipeOffset, type Pane } from "./fullscreenRules";
import { HistoryPane } from "./HistoryPane";

export interface FullscreenMode {
  on: boolean;
  pane: Pane;
  enter(pane: Pane): void;
  exit(): void;
  setPane(pane: Pane): void;
  trackingPane(): HTMLElement | null;
  trackingPaneRef: React.RefObject<HTMLDivElement | null>;
}

/** The window call is made on the desktop shell, except where the user agent names Linux. */
function changesWindow(): boolean {
  return isDesktopShell() && !navigator.userAgent.includes("Linux");
}

interface WakeLockLike {
  released: boolean;
  release(): Promise<void>;
}

export function useFullscreenMode(): FullscreenMode {
  const location = useLocation();
  const navigate = useNavigate();
  const [initial] = useState(() => new URLSearchParams(location.search).get("fullscreen") === "history");
  const [on, setOn] = useState(initial);
  const [pane, setPane] = useState<Pane>(initial ? "history" : "tracking");
  const trackingPaneRef = useRef<HTMLDivElement | null>(null);

  useEffect(() => {
    if (new URLSearchParams(location.search).has("fullscreen")) navigate("/track", { replace: true });
    // Only the address the page opened with carries the query.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    if (!on) return;
    const root = document.documentElement;
    root.setAttribute("data-fullscreen", "true");
    let lock: WakeLockLike | null = null;
    let alive = true;
    const requestLock = () => {
      const wakeLock = (navigator as Navigator & { wakeLock?: { request(type: "screen"): Promise<WakeLockLike> } })
        .wakeLock;
      wakeLock
        ?.request("screen")
        .then((granted) => {
          if (alive) lock = granted;
          else void granted.release().catch(() => undefined);
        })
        .catch(() => undefined);
    };
    const onVisible = () => {
      if (document.visibilityState === "visible" && (!lock || lock.released)) requestLock();
    };
    requestLock();
    document.addEventListener("visibilitychange", onVisible);
    if (changesWindow()) setFullscreen(true).catch(() => undefined);
    return () => {
      alive = false;
      document.removeEventListener("visibilitychange", onVisible);
      void lock?.release().catch(() => undefined);
      root.removeAttribute("data-fullscreen");
      if (changesWindow()) setFullscreen(false).catch(() => undefined);
    };
  }, [on]);

  const enter = useCallback((next: Pane) => {
    setPane(next);
    setOn(true);
  }, []);
  const exit = useCallback(() => {
    setOn(false);
    setPane("tracking");
  }, []);
  const trackingPane = useCallback(() => trackingPaneRef.current, []);

  return { on, pane, enter, exit, setPane, trackingPane, trackingPaneRef };
}

/**
 * Dialogs and menus opened from the panes sit outside the layer in the document, but React still
 * bubbles their events through it: their keys, wheels and drags are not the layer's to act on.
 */
function fromLayer(layerElement: HTMLElement | null, target: EventTarget | null): boolean {
  return target === document.body || (target instanceof Node && (layerElement?.contains(target) ?? false));
}

const PANE_LABELS: Record<Pane, string> = { tracking: "Tracking", history: "History" };
const WHEEL_SETTLE_MS = 150;

export function FullscreenLayer({ mode, children }: { mode: FullscreenMode; children: ReactNode }) {
  const navigate = useNavigate();
  const root = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(() => window.innerWidth);
  const [offset, setOffset] = useState<number | null>(null);
  const swallowClick = useRef(false);
  const { pane, setPane, exit } = mode;
  const index = PANES.indexOf(pane);

  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener("resize", onResize);
    root.current?.focus();
    return () => window.removeEventListener("resize", onResize);
  }, []);

  const leave = useCallback(() => {
    const toHistory = mode.pane === "history";
    exit();
    if (toHistory) navigate("/history");
  }, [mode.pane, exit, navigate]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented || !fromLayer(root.current, e.target)) return;
      if (e.key === "Escape") exit();
      else if (e.key === "ArrowLeft") setPane("tracking");
      else if (e.key === "ArrowRight") setPane("history");
      else return;
      e.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [exit, setPane]);

  // Sideways wheel or trackpad movement, summed until it settles.
  const wheel = useRef<{ sum: number; timer: ReturnType<typeof setTimeout> | null }>({ sum: 0, timer: null });
  useEffect(
    () => () => {
      if (wheel.current.timer) clearTimeout(wheel.current.timer);
    },
    [],
  );
  const onWheel = (e: React.WheelEvent) => {
    if (!fromLayer(root.current, e.target)) return;
    const delta = e.shiftKey && e.deltaX === 0 ? e.deltaY : e.deltaX;
    if (delta === 0) return;
    const w = wheel.current;
    w.sum += delta;
    if (w.timer) clearTimeout(w.timer);
    w.timer = setTimeout(() => {
      const next = paneAfterWheel(pane, w.sum);
      w.sum = 0;
      w.timer = null;
      if (next !== pane) setPane(next);
    }, WHEEL_SETTLE_MS);
  };

  // Swipes by finger or with the mouse's main button.
  const swipe = useRef<{ id: number; x: number; y: number; mouse: boolean; axis: "x" | "y" | null } | null>(null);
  const onPointerDown = (e: React.PointerEvent) => {
    if (!fromLayer(root.current, e.target) || (e.pointerType === "mouse" && e.button !== 0)) return;
    // A mouse press on a tile or a timeline handle drags that, not the panes.
    if (
      e.pointerType === "mouse" &&
      (e.target as Element).closest("[data-slot='activity-tile'], [data-slot='drag-handle']")
    )
      return;
    swipe.current = { id: e.pointerId, x: e.clientX, y: e.clientY, mouse: e.pointerType === "mouse", axis: null };
  };
  const onPointerMove = (e: React.PointerEvent) => {
    const s = swipe.current;
    if (!s || s.id !== e.pointerId) return;
    // A menu opened by the press takes the release away from the layer; a mouse moving with no
    // button held is no longer swiping.
    if (s.mouse && (e.buttons & 1) === 0) {
      swipe.current = null;
      setOffset(null);
      return;
    }
    const dx = e.clientX - s.x;
    const dy = e.clientY - s.y;
    if (s.axis === null) {
      if (Math.abs(dx) <= 10 && Math.abs(dy) <= 10) return;
      s.axis = Math.abs(dx) > Math.abs(dy) ? "x" : "y";
      if (s.axis === "y") {
        swipe.current = null;
        return;
      }
    }
    setOffset(swipeOffset(index, dx));
  };
  const onPointerEnd = (e: React.PointerEvent) => {
    const s = swipe.current;
    if (!s || s.id !== e.pointerId) return;
    swipe.current = null;
    if (s.axis !== "x") return;
    const next = paneAfterSwipe(pane, e.clientX - s.x, width);
    setOffset(null);
    if (next !== pane) setPane(next);
    if (s.mouse) swallowClick.current = true;
  };

  const translate = -index * width + (offset ?? 0);

  return (
    <div
      ref={root}
      tabIndex={-1}
      role="region"
      aria-label="Fullscreen"
      data-slot="fullscreen-layer"
      data-pane={pane}
      className={cn("fixed inset-0 overflow-hidden bg-background outline-none", layer.fullscreen)}
      onWheel={onWheel}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerEnd}
      onPointerCancel={() => {
        swipe.current = null;
        setOffset(null);
      }}
      onClickCapture={(e) => {
        if (!swallowClick.current) return;
        swallowClick.current = false;
        e.stopPropagation();
        e.preventDefault();
      }}
    >
      <div
        data-slot="fullscreen-strip"
        className="flex h-full"
        style={{
          width: width * PANES.length,
          transform: `translateX(${translate}px)`,
          transition: offset === null ? "transform 0.3s ease-out" : "none",
        }}
      >
        <div
          ref={mode.trackingPaneRef}
          data-slot="fullscreen-pane"
          data-pane-name="tracking"
          inert={pane !== "tracking"}
          className="h-full overflow-y-auto px-4 pt-14 pb-16"
          style={{ width }}
        >
          {children}
        </div>
        <div
          data-slot="fullscreen-pane"
          data-pane-name="history"
          inert={pane !== "history"}
          className="h-full overflow-y-auto px-4 pt-14 pb-16"
          style={{ width }}
        >
          <HistoryPane />
        </div>
      </div>
      <div className="absolute top-3 right-3">
        <Tooltip label="Exit fullscreen" side="left">
          <button
            type="button"
            aria-label="Exit fullscreen"
            onClick={leave}
            className="flex size-9 items-center justify-center rounded-md bg-card/80 text-foreground shadow-sm outline-none hover:bg-accent focus-visible:ring-[3px] focus-visible:ring-primary/50"
          >
            <Minimize2 className="size-4" aria-hidden />
          </button>
        </Tooltip>
      </div>
      <div className="absolute inset-x-0 bottom-4 flex justify-center gap-3">
        {PANES.map((name) => (
          <button
            key={name}
            type="button"
            aria-label={PANE_LABELS[name]}
            aria-current={name === pane ? "true" : undefined}
            data-slot="pane-dot"
            onClick={() => setPane(name)}
            className="flex size-6 items-center justify-center rounded-full outline-none focus-visible:ring-2 focus-visible:ring-primary"
          >
            <span
              className={cn(
                "block size-2.5 rounded-full transition-colors",
                name === pane ? "bg-primary" : "bg-slate-400 dark:bg-slate-500",
              )}
            />
          </button>
        ))}
      </div>
    </div>
  );
}
