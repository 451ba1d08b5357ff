// Hands the keys chosen in the settings to the shell, which grabs them where the desktop lets it.
import { useEffect } from "react";
import { useAwaySettings } from "@front/desktop/awaySettings";
import { keyGrabs } from "@front/desktop/awaySource";
import { isDesktopShell } from "@front/core/shell/bridge";
import { shellInvoke } from "./shellCalls";

interface Answer {
  mode?: string;
  toggle_error?: string;
  show_error?: string;
}

export function KeyBinder() {
  const { toggleKey, showKey } = useAwaySettings();

  useEffect(() => {
    if (!isDesktopShell()) return;
    shellInvoke<Answer>("configure_keys", { toggle: toggleKey, show: showKey })
      .then((answer) =>
        keyGrabs.set({
          mode: answer.mode === "x11" ? "x11" : "none",
          toggleError: answer.toggle_error,
          showError: answer.show_error,
        }),
      )
      .catch(() => keyGrabs.set({ mode: "none" }));
  }, [toggleKey, showKey]);

  return null;
}
