// "/settings/help": support contact and the About panel.
import { config } from "@front/core/config";
import { AboutPanel } from "@front/settings/AboutPanel";
import { SettingsCard } from "@front/settings/SettingsCard";

export default function HelpSettingsPage() {
  return (
    <div className="flex flex-col gap-4">
      <SettingsCard title="Contact support">
        <a href={`mailto:${config.supportEmail}`} className="text-sm text-primary hover:underline">
          {config.supportEmail}
        </a>
      </SettingsCard>
      <SettingsCard title="About">
        <AboutPanel />
      </SettingsCard>
    </div>
  );
}
