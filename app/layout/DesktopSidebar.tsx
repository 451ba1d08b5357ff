import { lazy, Suspense, useState } from "react";
import { Link, useLocation } from "react-router";
import { BarChart3, Clock, History, Info, LogOut, Moon, Settings, Sun, User, WifiOff } from "lucide-react";
import type { LucideIcon } from "lucide-react";
import { PRODUCT_NAME } from "@front/core/config";
import { useAuth } from "@front/core/session/useAuth";
import { useIsOnline } from "@front/core/stores/ConnectivityState";
import { UpdateDot, useAboutTooltip } from "@front/settings/UpdateDot";
import { useTimeTracking } from "@front/core/tracking/useTimeTracking";
import { cn } from "@front/ui/cn";
import { layer } from "@front/ui/layers";
import { Logo } from "@front/ui/Logo";
import { Tooltip, TooltipProvider } from "@front/ui/tooltip";
import { SkipLink } from "@front/ui/SkipLink";
import { PomodoroSidebarButton } from "./PomodoroSlot";
import { useTheme } from "./ThemeProvider";
import { useFrameVisible } from "./useFrameVisible";

// Opened from the sidebar now and then: its panel loads when it is first asked for.
const AboutDialog = lazy(() => import("@front/settings/AboutDialog").then((m) => ({ default: m.AboutDialog })));

export const SIDEBAR_WIDTH_PX = 56;

interface NavEntry {
  label: string;
  to: string;
  icon: LucideIcon;
  prefixes: string[];
  needsService?: boolean;
}

export const NAV_ENTRIES: NavEntry[] = [
  { label: "Track", to: "/track", icon: Clock, prefixes: ["/track"] },
  { label: "History", to: "/history", icon: History, prefixes: ["/history"], needsService: true },
  {
    label: "Statistics",
    to: "/statistics",
    icon: BarChart3,
    prefixes: ["/statistics", "/daily", "/weekly", "/monthly"],
    needsService: true,
  },
  { label: "Settings", to: "/settings", icon: Settings, prefixes: ["/settings"] },
  { label: "Profile", to: "/profile", icon: User, prefixes: ["/profile"] },
];

const iconButton =
  "relative flex size-10 items-center justify-center rounded-lg text-muted-foreground transition-colors hover:bg-muted hover:text-foreground";

export function DesktopSidebar() {
  const visible = useFrameVisible();
  if (!visible) return null;
  return <SidebarColumn />;
}

// The only part of the sidebar that follows tracking, so a tap redraws the dot and not the column.
function RunningDot() {
  const { currentEntry } = useTimeTracking();
  if (!currentEntry) return null;
  return (
    <span data-slot="running-dot" className="absolute top-1 right-1 flex size-2">
      <span className="absolute inline-flex size-full animate-ping rounded-full bg-red-500 opacity-75" />
      <span className="relative inline-flex size-2 rounded-full bg-red-500" />
    </span>
  );
}

function SidebarColumn() {
  const { pathname } = useLocation();
  const online = useIsOnline();
  const { logout } = useAuth();
  const { resolvedTheme, setTheme } = useTheme();
  const [aboutOpen, setAboutOpen] = useState(false);
  const aboutTooltip = useAboutTooltip();

  return (
    <TooltipProvider>
      <SkipLink />
      <aside
        data-slot="desktop-sidebar"
        className={cn(
          layer.sidebar,
          "fixed inset-y-0 left-0 flex w-14 flex-col items-center gap-2 border-r border-border bg-card py-3",
        )}
      >
        <Link to="/track" aria-label={PRODUCT_NAME} className="mb-2">
          <Logo />
        </Link>
        <nav className="flex flex-col items-center gap-1" aria-label="Main">
          {NAV_ENTRIES.map((entry) => {
            const active = entry.prefixes.some((p) => pathname.startsWith(p));
            const dimmed = entry.needsService && !online;
            const Icon = entry.icon;
            return (
              <Tooltip key={entry.to} label={dimmed ? `${entry.label} — not available offline` : entry.label}>
                <Link
                  to={entry.to}
                  aria-label={entry.label}
                  aria-current={active ? "page" : undefined}
                  title={dimmed ? "Not available offline" : undefined}
                  data-offline={dimmed ? "true" : undefined}
                  className={cn(
                    iconButton,
                    active && "bg-primary/10 text-primary hover:bg-primary/15 hover:text-primary",
                    dimmed && "opacity-40",
                  )}
                >
                  <Icon className="size-5" aria-hidden />
                  {dimmed && <WifiOff className="absolute right-0.5 bottom-0.5 size-3" aria-hidden />}
                  {entry.to === "/track" && <RunningDot />}
                </Link>
              </Tooltip>
            );
          })}
          <PomodoroSidebarButton className={iconButton} />
        </nav>
        <div className="mt-auto flex flex-col items-center gap-1">
          <Tooltip label="Theme">
            <button
              type="button"
              aria-label="Theme"
              className={iconButton}
              onClick={() => setTheme(resolvedTheme === "dark" ? "light" : "dark")}
            >
              {resolvedTheme === "dark" ? <Sun className="size-5" /> : <Moon className="size-5" />}
            </button>
          </Tooltip>
          <Tooltip label={aboutTooltip}>
            <button type="button" aria-label={aboutTooltip} className={iconButton} onClick={() => setAboutOpen(true)}>
              <Info className="size-5" />
              <UpdateDot />
            </button>
          </Tooltip>
          <Tooltip label="Sign Out">
            <button type="button" aria-label="Sign Out" className={iconButton} onClick={() => void logout()}>
              <LogOut className="size-5" />
            </button>
          </Tooltip>
        </div>
      </aside>
      {aboutOpen && (
        <Suspense fallback={null}>
          <AboutDialog open onOpenChange={setAboutOpen} />
        </Suspense>
      )}
    </TooltipProvider>
  );
}
