import { useState } from "react";
import { TriangleAlert } from "lucide-react";
import { apiClient } from "@front/core/api/ApiClient";
import { errorMessage, isSessionExpiredError } from "@front/core/api/errors";
import { useAuth } from "@front/core/session/useAuth";
import { deviceTimeZone } from "@front/core/time/deviceTimeZone";
import { zoneLabel, zonesDiffer } from "@front/core/time/timezoneMismatch";
import { Button } from "@front/ui/button";
import { Spinner } from "@front/ui/Spinner";

export const DISMISSED_KEY = "timezone_mismatch_dismissed";

function dismissedZone(): string | null {
  try {
    return sessionStorage.getItem(DISMISSED_KEY);
  } catch {
    return null;
  }
}

/** Offers to update the profile's time zone when the device is in a different one. */
export function TimezoneMismatchBanner() {
  const { user, isAuthenticated, updateUser } = useAuth();
  const [dismissed, setDismissed] = useState(dismissedZone);
  const [updating, setUpdating] = useState(false);
  const [error, setError] = useState<string | null>(null);

  if (!isAuthenticated || !user) return null;
  let device: string;
  try {
    device = deviceTimeZone();
  } catch {
    return null;
  }
  if (!device || !zonesDiffer(device, user.timezone) || dismissed === device) return null;

  const keep = () => {
    try {
      sessionStorage.setItem(DISMISSED_KEY, device);
    } catch {
      // Without session storage the banner is hidden for this view only.
    }
    setDismissed(device);
  };

  const update = async () => {
    setUpdating(true);
    setError(null);
    try {
      const updated = await apiClient.updateProfile({ timezone: device });
      updateUser(updated);
    } catch (e) {
      if (!isSessionExpiredError(e)) setError(errorMessage(e) ?? "Failed to update timezone");
    } finally {
      setUpdating(false);
    }
  };

  return (
    <div
      role="alert"
      data-slot="timezone-banner"
      className="flex flex-wrap items-center gap-3 border-b border-amber-300 bg-amber-50 px-4 py-2 text-sm text-amber-900 dark:border-amber-700 dark:bg-amber-950 dark:text-amber-100"
    >
      <TriangleAlert className="size-4 shrink-0" aria-hidden />
      <p className="flex-1">
        <strong>Timezone mismatch detected.</strong> Your <strong>device</strong> is set to {zoneLabel(device)}, but
        your profile uses {zoneLabel(user.timezone)}.
      </p>
      <div className="flex items-center gap-2">
        <Button size="sm" variant="outline" disabled={updating} onClick={keep}>
          Keep current
        </Button>
        <Button size="sm" disabled={updating} onClick={() => void update()}>
          {updating ? (
            <>
              <Spinner /> Updating...
            </>
          ) : (
            "Update timezone"
          )}
        </Button>
        {error && <span className="text-xs text-red-600">{error}</span>}
      </div>
    </div>
  );
}
