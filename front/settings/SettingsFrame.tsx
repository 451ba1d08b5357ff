// Navigation between the settings pages: a back link on narrow windows, a row of tabs on wide ones.
import type { ReactNode } from "react";
import { ChevronLeft } from "lucide-react";
import { Link } from "react-router";
import { useIsDevMode } from "@front/core/stores/DevSettings";
import { cn } from "@front/ui/cn";
import { PageFrame } from "@front/ui/PageFrame";
import { shownEntries, WIDE_SETTINGS_PX, type SettingsEntryId, SETTINGS_ENTRIES } from "./entries";
import { PageTitle } from "@front/ui/PageTitle";
import { useMinWidth } from "@front/ui/useMediaQuery";

export function SettingsFrame({ activeId, children }: { activeId?: SettingsEntryId; children: ReactNode }) {
  const wide = useMinWidth(WIDE_SETTINGS_PX);
  const devMode = useIsDevMode();
  const active = SETTINGS_ENTRIES.find((e) => e.id === activeId);

  return (
    <PageFrame className="flex flex-col">
      <div data-slot="settings-frame" className="contents">
        {wide ? (
          <>
            <PageTitle title="Settings" description="Manage your preferences and account" />
            <nav aria-label="Settings" className="mb-6 flex gap-1 overflow-x-auto border-b border-border">
              {shownEntries(devMode).map((entry) => (
                <Link
                  key={entry.id}
                  to={entry.href}
                  data-testid={`tab-${entry.id}`}
                  aria-current={entry.id === activeId ? "page" : undefined}
                  className={cn(
                    "-mb-px border-b-2 px-3 py-2 text-sm font-medium whitespace-nowrap transition-colors",
                    entry.id === activeId
                      ? "border-primary text-primary"
                      : "border-transparent text-muted-foreground hover:text-foreground",
                  )}
                >
                  {entry.label}
                </Link>
              ))}
            </nav>
          </>
        ) : (
          <div className="mb-5 flex flex-col gap-2">
            <div>
              <h1 data-testid="page-title" className="text-2xl font-bold text-foreground">
                {active?.label ?? "Settings"}
              </h1>
              {active ? <p className="text-sm text-muted-foreground">{active.description}</p> : null}
            </div>
            <Link
              to="/settings"
              data-testid="settings-back"
              className="flex items-center gap-1 self-start text-sm text-primary hover:underline"
            >
              <ChevronLeft aria-hidden className="size-4" /> Back
            </Link>
          </div>
        )}
        {children}
      </div>
    </PageFrame>
  );
}
