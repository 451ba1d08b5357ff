// "/settings/general" ("Other"): the colour theme and the battery saver, both kept on this device.
import { useState } from "react";
import { useTheme, type ThemePreference } from "@app/layout/ThemeProvider";
import { REDUCED_ANIMATIONS_KEY } from "@app/layout/PageVisibilityProvider";
import { safeGet, safeSet } from "@front/core/stores/storage";
import { cn } from "@front/ui/cn";
import { SettingsCard } from "@front/settings/SettingsCard";
import { AwaySettingsSection } from "@front/desktop/AwaySettingsSection";

const THEMES: [ThemePreference, string][] = [
  ["system", "System"],
  ["light", "Light"],
  ["dark", "Dark"],
];

export default function OtherSettingsPage() {
  const { theme, setTheme } = useTheme();
  const [reduced, setReduced] = useState(() => safeGet(REDUCED_ANIMATIONS_KEY) === "true");

  const toggleReduced = () => {
    const next = !reduced;
    safeSet(REDUCED_ANIMATIONS_KEY, next ? "true" : "false");
    document.documentElement.classList.toggle("reduced-animations", next);
    setReduced(next);
  };

  return (
    <div className="flex flex-col gap-4">
      <SettingsCard title="Theme" text="Stored on this device only.">
        <div role="radiogroup" aria-label="Theme" className="inline-flex rounded-lg border border-border p-1">
          {THEMES.map(([value, label]) => (
            <button
              key={value}
              type="button"
              role="radio"
              aria-checked={theme === value}
              data-testid={`theme-${value}`}
              onClick={() => setTheme(value)}
              className={cn(
                "rounded-md px-4 py-1.5 text-sm font-medium transition-colors",
                theme === value ? "bg-primary text-primary-foreground" : "text-muted-foreground hover:text-foreground",
              )}
            >
              {label}
            </button>
          ))}
        </div>
      </SettingsCard>
      <section className="rounded-xl border border-border bg-card p-5 shadow-sm">
        <label className="flex cursor-pointer items-start gap-3">
          <input
            type="checkbox"
            data-testid="battery-saver"
            checked={reduced}
            onChange={toggleReduced}
            className="mt-1 size-4 accent-[var(--color-primary,#3a86ff)]"
          />
          <span>
            <span className="block text-base font-semibold text-foreground">Battery saver</span>
            <span className="block text-sm text-muted-foreground">
              Reduces animations to save battery. This setting is stored on this device only.
            </span>
          </span>
        </label>
      </section>
      <AwaySettingsSection />
    </div>
  );
}
