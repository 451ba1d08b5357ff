// "/settings/downloads": where to get the app on every platform.
import { Apple, ChevronRight, Globe, Monitor, Smartphone, Terminal } from "lucide-react";
import { webSiteURL } from "@front/core/config";
import { openExternal } from "@front/settings/openExternal";

function hostOf(url: string): string {
  try {
    return new URL(url).host;
  } catch {
    return url;
  }
}

export default function DownloadsSettingsPage() {
  const site = webSiteURL();
  const rows = [
    { title: "Web version", subtitle: hostOf(site), url: site, icon: Globe },
    { title: "Get the Android app", subtitle: "Google Play", url: `${site}/android`, icon: Smartphone },
    { title: "Get the iOS app", subtitle: "App Store", url: `${site}/ios`, icon: Smartphone },
    { title: "Get the Windows app", subtitle: ".exe · .msi installer", url: `${site}/windows`, icon: Monitor },
    { title: "Get the macOS app", subtitle: "Mac App Store", url: `${site}/macos`, icon: Apple },
    { title: "Get the Linux app", subtitle: ".deb · .rpm · AppImage", url: `${site}/linux`, icon: Terminal },
  ];
  return (
    <section className="overflow-hidden rounded-xl border border-border bg-card shadow-sm">
      {rows.map(({ title, subtitle, url, icon: Icon }) => (
        <button
          key={title}
          type="button"
          onClick={() => void openExternal(url)}
          className="flex w-full items-center gap-3 border-b border-border px-4 py-3 text-left last:border-b-0 hover:bg-muted/50"
        >
          <Icon aria-hidden className="size-5 shrink-0 text-primary" />
          <span className="min-w-0 flex-1">
            <span className="block text-sm font-medium text-foreground">{title}</span>
            <span className="block truncate text-xs text-muted-foreground">{subtitle}</span>
          </span>
          <ChevronRight aria-hidden className="size-4 shrink-0 text-muted-foreground" />
        </button>
      ))}
    </section>
  );
}
