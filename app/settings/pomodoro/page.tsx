// "/settings/pomodoro": the timer on or off, its durations, behaviour and sounds, each field saved
// to the profile on its own as soon as it changes.
import { useEffect, useState, type ReactNode } from "react";
import { apiClient } from "@front/core/api/ApiClient";
import type { User } from "@front/core/api/types";
import { OfflineNotice } from "@front/ui/OfflineNotice";
import { useAuth } from "@front/core/session/useAuth";
import { useIsOnline } from "@front/core/stores/ConnectivityState";
import { DURATION_FIELDS, EXTRA_TIME_FIELDS, SOUND_FIELDS } from "@front/pomodoro/settingsFields";
import { SettingsCard } from "@front/settings/SettingsCard";
import { cn } from "@front/ui/cn";
import { NumberField } from "./NumberField";
import { SoundChoice } from "./SoundChoice";

type PomodoroField = keyof User & `pomodoro_${string}`;

export default function PomodoroSettingsPage() {
  const { user, updateUser } = useAuth();
  const online = useIsOnline();
  const [profile, setProfile] = useState<User | null>(user);
  useEffect(() => setProfile(user), [user]);

  if (!online) return <OfflineNotice feature="Pomodoro settings" />;
  if (!profile) return <p className="p-4 text-sm text-muted-foreground">Loading...</p>;

  const save = async (field: PomodoroField, value: boolean | number | string) => {
    const before = profile;
    setProfile({ ...before, [field]: value });
    try {
      const saved = await apiClient.updateProfile({ [field]: value });
      setProfile(saved);
      updateUser(saved);
    } catch (error) {
      console.error(`Failed to update ${field}:`, error);
      setProfile((current) => (current && current[field] === value ? { ...current, [field]: before[field] } : current));
    }
  };
  const saveNumber = (field: PomodoroField, value: number) => void save(field, value);
  const enabled = profile.pomodoro_enabled === true;
  const autoSwitch = profile.pomodoro_auto_switch_mode !== false;

  const enableCard = (
    <label
      data-testid="pomodoro-enabled-card"
      className="flex cursor-pointer items-start gap-3 rounded-xl border border-border bg-card p-5 text-card-foreground shadow-sm"
    >
      <input
        type="checkbox"
        checked={enabled}
        onChange={() => void save("pomodoro_enabled", !enabled)}
        className="mt-1 size-4 accent-orange-600"
      />
      <span>
        <span className="block text-base font-semibold text-foreground">Pomodoro timer</span>
        <span className="block text-sm text-muted-foreground">
          Enable Pomodoro technique with focus/break cycles. Mark activities as focus or break to use timed sessions.
        </span>
      </span>
    </label>
  );

  if (!enabled)
    return (
      <div className="md:w-1/2" data-slot="pomodoro-settings">
        {enableCard}
      </div>
    );

  return (
    <div className="flex flex-col gap-4" data-slot="pomodoro-settings">
      {enableCard}
      <div className="grid gap-4 md:grid-cols-2">
        <div className="flex flex-col gap-4">
          <SettingsCard title="Timer durations">
            <div className="grid grid-cols-2 gap-4">
              {DURATION_FIELDS.map((spec) => (
                <NumberField key={spec.field} spec={spec} profile={profile} onSave={saveNumber} />
              ))}
            </div>
          </SettingsCard>
          <SettingsCard title="Behavior">
            <div className="flex flex-col gap-4">
              <CheckRow checked={autoSwitch} onChange={() => void save("pomodoro_auto_switch_mode", !autoSwitch)}>
                Automatically switch between focus and break
              </CheckRow>
              {!autoSwitch && (
                <div className="flex flex-col gap-3 pl-7">
                  <p className="text-sm text-muted-foreground">
                    Timer will extend when it runs out. Use the skip button to switch manually.
                  </p>
                  <div className="grid grid-cols-2 gap-4">
                    {EXTRA_TIME_FIELDS.map((spec) => (
                      <NumberField key={spec.field} spec={spec} profile={profile} onSave={saveNumber} />
                    ))}
                  </div>
                </div>
              )}
              <CheckRow
                checked={profile.pomodoro_prompt_activity_switch !== false}
                onChange={() =>
                  void save("pomodoro_prompt_activity_switch", profile.pomodoro_prompt_activity_switch === false)
                }
              >
                Ask which activity to switch to when changing phase
              </CheckRow>
            </div>
          </SettingsCard>
        </div>
        <SettingsCard title="Sounds">
          <div className="flex flex-col gap-4">
            {SOUND_FIELDS.map(({ field, label, fallback }) => (
              <SoundChoice
                key={field}
                label={label}
                value={profile[field] ?? fallback}
                onChange={(id) => void save(field, id)}
              />
            ))}
          </div>
        </SettingsCard>
      </div>
    </div>
  );
}

function CheckRow({ checked, onChange, children }: { checked: boolean; onChange(): void; children: ReactNode }) {
  return (
    <label className={cn("flex cursor-pointer items-start gap-3 text-sm")}>
      <input type="checkbox" checked={checked} onChange={onChange} className="mt-0.5 size-4 accent-orange-600" />
      <span>{children}</span>
    </label>
  );
}
