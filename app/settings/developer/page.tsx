// "/settings/developer": endpoint override, forced offline, the offline queue, local data, disable.
import { useCallback, useEffect, useState } from "react";
import { Navigate, useNavigate } from "react-router";
import { Switch } from "radix-ui";
import { defaultApiBaseURL, config } from "@front/core/config";
import { dataCache } from "@front/core/cache/DataCache";
import { offlineJournal, syncOfflineJournal, type OfflineSegment } from "@front/core/offline";
import { useAuth } from "@front/core/session/useAuth";
import { connectivityState, useIsForcedOffline, useIsOnline } from "@front/core/stores/ConnectivityState";
import { devSettings, useIsDevMode } from "@front/core/stores/DevSettings";
import { Button } from "@front/ui/button";
import { useToast } from "@front/ui/toast";
import { endpointModeOf, queueTime, type EndpointMode } from "@front/settings/devEndpoint";
import { SettingsCard } from "@front/settings/SettingsCard";

function EndpointCard() {
  const { showToast } = useToast();
  const production = defaultApiBaseURL();
  const local = config.localPresetURL;
  const [mode, setMode] = useState<EndpointMode>(() =>
    endpointModeOf(devSettings.getStoredOverride(), production, local),
  );
  const [manual, setManual] = useState(() =>
    endpointModeOf(devSettings.getStoredOverride(), production, local) === "manual"
      ? devSettings.getStoredOverride()
      : "",
  );

  const choose = (next: EndpointMode) => {
    setMode(next);
    if (next === "production") {
      devSettings.setOverride(production);
      showToast("Switched to Production — reload the app to apply", "success");
    } else if (next === "local") {
      devSettings.setOverride(local);
      showToast("Switched to Local — reload the app to apply", "success");
    }
  };

  const active = mode === "production" ? production : mode === "local" ? local : manual.trim() || "—";

  return (
    <SettingsCard
      title="API base URL"
      text="Point this device at a different backend without rebuilding. Reload after changing."
    >
      <div className="flex flex-col gap-3">
        <div className="flex gap-2">
          {(
            [
              ["production", "Production"],
              ["local", "Local"],
              ["manual", "Manual"],
            ] as const
          ).map(([value, label]) => (
            <Button
              key={value}
              size="sm"
              variant={mode === value ? "default" : "outline"}
              data-testid={`endpoint-${value}`}
              onClick={() => choose(value)}
            >
              {label}
            </Button>
          ))}
        </div>
        {mode === "manual" ? (
          <div className="flex flex-col gap-2">
            <div className="flex gap-2">
              <input
                data-testid="endpoint-input"
                value={manual}
                onChange={(e) => setManual(e.target.value)}
                placeholder="http://192.168.1.20:8000/api/"
                autoCapitalize="off"
                autoCorrect="off"
                spellCheck={false}
                className="h-9 flex-1 rounded-md border border-border bg-background px-3 text-sm text-foreground outline-none focus-visible:border-primary"
              />
              <Button
                size="sm"
                data-testid="endpoint-save"
                disabled={!manual.trim()}
                onClick={() => {
                  devSettings.setOverride(manual);
                  setManual(manual.trim());
                  showToast("API override saved — reload the app to apply", "success");
                }}
              >
                Save
              </Button>
            </div>
            <p className="text-xs text-muted-foreground">
              Include the trailing <code className="rounded bg-muted px-1">/api/</code>.
            </p>
          </div>
        ) : null}
        <p className="text-xs text-muted-foreground">
          Active:{" "}
          <span data-testid="endpoint-active" className="font-mono text-foreground">
            {active}
          </span>
        </p>
      </div>
    </SettingsCard>
  );
}

function ForceOfflineCard() {
  const forced = useIsForcedOffline();
  return (
    <SettingsCard
      title="Force offline"
      text="Simulate the backend being unreachable — all requests fail as if offline."
    >
      <Switch.Root
        data-testid="force-offline-switch"
        aria-label="Force offline"
        checked={forced}
        onCheckedChange={(on) => {
          connectivityState.setForcedOffline(on);
          // Ask the service at once: any answer marks it reachable again, so the app is back
          // online now instead of whenever some screen happens to make a request.
          if (!on) void dataCache.read("getCurrentTracking", []).catch(() => {});
        }}
        className="relative inline-flex h-6 w-11 items-center rounded-full border border-border bg-muted-foreground/30 transition-colors data-[state=checked]:bg-primary"
      >
        <Switch.Thumb className="block size-5 translate-x-0.5 rounded-full bg-white shadow transition-transform data-[state=checked]:translate-x-[1.375rem]" />
      </Switch.Root>
    </SettingsCard>
  );
}

function OfflineQueueCard() {
  const { user } = useAuth();
  const { showToast } = useToast();
  const online = useIsOnline();
  const [segments, setSegments] = useState<OfflineSegment[]>([]);

  const reload = useCallback(async () => {
    const all = await offlineJournal.getAllSegments();
    setSegments([...all].sort((a, b) => (a.start_time < b.start_time ? -1 : a.start_time > b.start_time ? 1 : 0)));
  }, []);

  useEffect(() => {
    void reload();
  }, [reload]);

  const pending = segments.filter((s) => s.status === "pending").length;

  return (
    <SettingsCard title="Offline queue">
      <div className="flex flex-col gap-3">
        <div className="flex items-center justify-between gap-2">
          <p data-testid="queue-summary" className="text-sm text-foreground">
            {pending} pending · {segments.length} total · {online ? "online" : "offline"}
          </p>
          <Button size="sm" variant="ghost" onClick={() => void reload()}>
            Refresh
          </Button>
        </div>
        {segments.length > 0 ? (
          <ul className="max-h-56 overflow-y-auto rounded-md border border-border text-xs">
            {segments.map((s) => (
              <li
                key={s.client_id}
                className="flex items-center justify-between gap-2 border-b border-border px-3 py-2 last:border-b-0"
              >
                <span className="min-w-0 truncate">
                  <span className="font-medium text-foreground">{s.activity_snapshot?.name || "—"}</span>{" "}
                  <span className="text-muted-foreground">
                    {queueTime(s.start_time)} → {queueTime(s.end_time)}
                  </span>
                </span>
                <span className="text-amber-600">{s.status}</span>
              </li>
            ))}
          </ul>
        ) : null}
        <div className="flex gap-2">
          <Button
            size="sm"
            disabled={pending === 0}
            onClick={async () => {
              const result = await syncOfflineJournal(user?.id ?? null);
              if (result.synced) showToast("Synced pending segments", "success");
              else showToast("Nothing synced (offline or empty queue)", "error");
              await reload();
            }}
          >
            Force sync now
          </Button>
          <Button
            size="sm"
            variant="outline"
            disabled={segments.length === 0}
            onClick={async () => {
              await offlineJournal.clearSegments();
              showToast("Offline queue cleared", "success");
              await reload();
            }}
          >
            Clear queue
          </Button>
        </div>
      </div>
    </SettingsCard>
  );
}

export default function DeveloperSettingsPage() {
  const devMode = useIsDevMode();
  const navigate = useNavigate();
  const { showToast } = useToast();
  if (!devMode) return <Navigate to="/settings" replace />;

  return (
    <div className="flex flex-col gap-4">
      <EndpointCard />
      <ForceOfflineCard />
      <OfflineQueueCard />
      <SettingsCard
        title="Clear local data"
        text="Wipe the offline database (queue, mirrored session, cached activities/areas) and the in-memory cache. Does not touch your account or server data."
      >
        <Button
          variant="destructive"
          data-testid="clear-local-data"
          onClick={async () => {
            // The cache first: a load still in flight then keeps its answer to itself instead of
            // writing its device copy back after the wipe.
            dataCache.clearCache();
            await offlineJournal.clearSegments();
            await offlineJournal.clearMeta();
            showToast("Local data cleared", "success");
          }}
        >
          Clear local data
        </Button>
      </SettingsCard>
      <SettingsCard
        title="Disable developer mode"
        text="Hides this panel and clears the API override. Re-unlock by tapping the version 7×."
      >
        <Button
          variant="outline"
          data-testid="disable-dev-mode"
          onClick={() => {
            connectivityState.setForcedOffline(false);
            devSettings.setDevMode(false);
            showToast("Developer mode disabled", "success");
            navigate("/settings", { replace: true });
          }}
        >
          Disable
        </Button>
      </SettingsCard>
    </div>
  );
}
