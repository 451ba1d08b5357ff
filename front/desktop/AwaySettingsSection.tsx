// The desktop settings: away detection (its source, threshold and the activities that never ask)
// and the command lines a desktop's keyboard settings can bind.
import { useActivities } from "@front/catalogue/cache/useActivities";
import { isDesktopShell } from "@front/core/shell/bridge";
import { SettingsCard } from "@front/settings/SettingsCard";
import { awaySettings, useAwaySettings } from "./awaySettings";
import { keysText, useAwaySource, useKeyGrabs } from "./awaySource";
import { notificationPermission } from "@front/desktop/desktopNotify";

const THRESHOLDS: [number, string][] = [
  [0, "Off"],
  [300, "5 minutes"],
  [600, "10 minutes"],
  [900, "15 minutes"],
  [1800, "30 minutes"],
  [3600, "1 hour"],
];

const COMMANDS: [string, string][] = [
  ["orvella --toggle", "Toggle tracking: stop what runs, or start the last activity"],
  ['orvella --switch "<activity name>"', "Track that activity"],
  ["orvella --stop", "Stop tracking"],
  ["orvella --show", "Show Orvella"],
];

export function AwaySettingsSection() {
  const settings = useAwaySettings();
  const found = useAwaySource();
  const keys = useKeyGrabs();
  const source = found === undefined ? undefined : found.idleSource;
  const { activities } = useActivities();
  if (!isDesktopShell()) return null;
  const options = THRESHOLDS.some(([s]) => s === settings.thresholdSeconds)
    ? THRESHOLDS
    : [...THRESHOLDS, [settings.thresholdSeconds, `${settings.thresholdSeconds} seconds`] as [number, string]];
  const excluded = new Set(settings.excludedActivityIds);
  const toggle = (id: number) => {
    const next = new Set(excluded);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    awaySettings.update({ excludedActivityIds: [...next] });
  };

  return (
    <>
      <SettingsCard
        title="Away detection"
        text="When you come back after a time without keyboard or mouse input, Orvella asks what to do with it."
      >
        <div className="flex flex-col gap-3 text-sm">
          <p data-slot="away-source">
            {source === undefined
              ? "Away detection: looking…"
              : source === null
                ? "Away detection: not available on this desktop"
                : `Away detection: ${source}`}
          </p>
          <label className="flex items-center gap-2">
            Ask after
            <select
              data-slot="away-threshold"
              className="rounded-md border border-border bg-background px-2 py-1"
              value={settings.thresholdSeconds}
              onChange={(e) => awaySettings.update({ thresholdSeconds: Number(e.target.value) })}
            >
              {options.map(([seconds, label]) => (
                <option key={seconds} value={seconds}>
                  {label}
                </option>
              ))}
            </select>
          </label>
          <details>
            <summary className="cursor-pointer">Activities that never ask</summary>
            <div className="mt-2 flex flex-col gap-1">
              {activities
                .filter((a) => a.trackable)
                .map((a) => (
                  <label key={a.id} className="flex items-center gap-2">
                    <input type="checkbox" checked={excluded.has(a.id)} onChange={() => toggle(a.id)} />
                    {a.name}
                  </label>
                ))}
            </div>
          </details>
        </div>
      </SettingsCard>
      <SettingsCard
        title="Desktop notifications"
        text="When a pomodoro phase ends, and when you come back while the window is hidden."
      >
        <div className="flex flex-col gap-2 text-sm">
          <label className="flex items-center gap-2">
            <input
              type="checkbox"
              data-slot="desktop-notifications"
              checked={settings.notifications}
              onChange={(e) => awaySettings.update({ notifications: e.target.checked })}
            />
            Show desktop notifications
          </label>
          {notificationPermission() !== "granted" && (
            <p className="text-muted-foreground">
              Notifications are not available: the web view does not allow them here.
            </p>
          )}
          {found && !found.tray && (
            <p data-slot="tray-missing" className="text-muted-foreground">
              Tray icon: no notification-area host on this desktop, so there is no icon.
            </p>
          )}
        </div>
      </SettingsCard>
      <SettingsCard
        title="Keyboard shortcuts"
        text="Bind these commands to keys in your desktop's keyboard settings (or with sway's bindsym)."
      >
        <div className="mb-3 flex flex-col gap-2 text-sm">
          <p data-slot="keys-mode">{keysText(keys)}</p>
          {keys?.mode === "x11" && (
            <>
              {(
                [
                  ["toggleKey", "Toggle tracking", keys.toggleError],
                  ["showKey", "Show Orvella", keys.showError],
                ] as const
              ).map(([field, label, error]) => (
                <label key={field} className="flex flex-wrap items-center gap-2">
                  {label}
                  <input
                    data-slot={`key-${field}`}
                    className="rounded-md border border-border bg-background px-2 py-1"
                    placeholder="<Ctrl><Alt>t"
                    defaultValue={settings[field]}
                    onBlur={(e) => awaySettings.update({ [field]: e.target.value.trim() })}
                  />
                  {error && <span className="text-destructive">{error}</span>}
                </label>
              ))}
            </>
          )}
        </div>
        <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 text-sm">
          {COMMANDS.map(([command, what]) => (
            <div key={command} className="contents">
              <dt>
                <code>{command}</code>
              </dt>
              <dd className="text-muted-foreground">{what}</dd>
            </div>
          ))}
        </dl>
      </SettingsCard>
    </>
  );
}
