// The About text, version (the developer-unlock tap target) and, in the desktop shell, the update state.
import { useRef, useState } from "react";
import { CheckCircle2 } from "lucide-react";
import { config, PRODUCT_NAME, webSiteURL } from "@front/core/config";
import { isDesktopShell } from "@front/core/shell/bridge";
import { useIsDevMode } from "@front/core/stores/DevSettings";
import { Button } from "@front/ui/button";
import { Logo } from "@front/ui/Logo";
import { Spinner } from "@front/accounts/ui/Spinner";
import { openExternal } from "./openExternal";
import { UnlockDialog } from "./UnlockDialog";
import { TapCounter } from "./unlockTaps";
import { useUpdateCheck } from "./updateCheck";
import { CURRENT_VERSION } from "./version";

export function AboutHeading() {
  return (
    <div className="flex items-center gap-3">
      <Logo className="size-10" />
      <span className="text-xl font-bold text-foreground">{PRODUCT_NAME}</span>
    </div>
  );
}

function UpdateBox() {
  const { checking, updateAvailable, latestVersion, downloadUrl, checkForUpdates } = useUpdateCheck();
  return (
    <div data-testid="update-box" className="rounded-lg border border-border p-3 text-sm">
      {checking ? (
        <span className="flex items-center gap-2 text-muted-foreground">
          <Spinner /> Checking for updates...
        </span>
      ) : updateAvailable ? (
        <div className="flex flex-wrap items-center justify-between gap-2">
          <span className="text-foreground">Version {latestVersion} is available</span>
          <Button size="sm" onClick={() => downloadUrl && void openExternal(downloadUrl)}>
            Download Update
          </Button>
        </div>
      ) : (
        <div className="flex items-center justify-between gap-2">
          <span className="flex items-center gap-2 text-foreground">
            <CheckCircle2 aria-hidden className="size-4 text-emerald-500" /> You're up to date
          </span>
          <button type="button" className="text-xs text-primary hover:underline" onClick={() => void checkForUpdates()}>
            Check again
          </button>
        </div>
      )}
    </div>
  );
}

export function AboutPanel({ withHeading = false, onUnlocked }: { withHeading?: boolean; onUnlocked?(): void }) {
  const devMode = useIsDevMode();
  const counter = useRef(new TapCounter());
  const [unlockOpen, setUnlockOpen] = useState(false);
  const site = webSiteURL();

  const onVersionTap = () => {
    if (devMode) return;
    if (counter.current.tap(Date.now())) setUnlockOpen(true);
  };

  return (
    <div data-testid="about-panel" className="flex flex-col gap-3">
      {withHeading ? <AboutHeading /> : null}
      <p className="text-sm text-muted-foreground">
        Personal time tracking app for managing your daily activities across life areas.
      </p>
      <p className="text-sm text-foreground">
        Version{" "}
        <span data-testid="app-version" onClick={onVersionTap} className="cursor-default select-none">
          {CURRENT_VERSION}
        </span>
      </p>
      {isDesktopShell() ? <UpdateBox /> : null}
      <div className="flex flex-wrap gap-4 text-sm">
        <a
          href={site}
          onClick={(e) => {
            e.preventDefault();
            void openExternal(site);
          }}
          className="text-primary hover:underline"
        >
          {site.replace(/^https?:\/\//, "")}
        </a>
        <a
          href={site}
          onClick={(e) => {
            e.preventDefault();
            void openExternal(site);
          }}
          className="text-muted-foreground hover:underline"
        >
          {config.makerCredit}
        </a>
      </div>
      <UnlockDialog open={unlockOpen} onOpenChange={setUnlockOpen} onUnlocked={onUnlocked} />
    </div>
  );
}
