// The "Use life areas" switch: a profile setting, so turning it changes what every screen loads.
import { useState } from "react";
import { apiClient } from "@front/core/api/ApiClient";
import { dataCache } from "@front/core/cache/DataCache";
import { useAuth } from "@front/core/session/useAuth";
import { useIsOnline } from "@front/core/stores/ConnectivityState";
import { cn } from "@front/ui/cn";
import { usesLifeAreas } from "./areaRules";
import { OFFLINE_HINT, OfflineHint } from "./OfflineHint";

export function UseAreasCard() {
  const { user, updateUser } = useAuth();
  const online = useIsOnline();
  const [saving, setSaving] = useState(false);
  const checked = usesLifeAreas(user);

  const flip = async () => {
    if (!online || saving) return;
    const next = !checked;
    setSaving(true);
    try {
      const updated = await apiClient.updateProfile({ use_areas: next });
      updateUser(updated);
      // Every cached list was drawn with or without areas; start over from the service.
      dataCache.clearCache();
      if (next)
        await dataCache.fetchAreas(true).catch((error: unknown) => console.error("Failed to load areas:", error));
    } catch (error) {
      console.error("Failed to update use_areas:", error);
    } finally {
      setSaving(false);
    }
  };

  return (
    <section
      data-testid="use-areas-card"
      title={online ? undefined : OFFLINE_HINT}
      className={cn(
        "rounded-xl border border-border bg-card p-5 text-card-foreground shadow-sm",
        !online && "opacity-60",
      )}
    >
      <label className={cn("flex items-start gap-3", online ? "cursor-pointer" : "cursor-not-allowed")}>
        <input
          type="checkbox"
          data-testid="use-areas-switch"
          checked={checked}
          disabled={!online || saving}
          onChange={() => void flip()}
          className="mt-1 size-4 accent-[var(--color-primary,#3a86ff)]"
        />
        <span>
          <span className="block text-base font-semibold text-foreground">Use life areas</span>
          <span className="block text-sm text-muted-foreground">
            Organize activities into life areas (work, health, etc.) with percentage-based assignments. Disable for
            simpler tracking without areas.
          </span>
          {!online ? <OfflineHint className="mt-1 block" /> : null}
        </span>
      </label>
    </section>
  );
}
