// Hands the keys chosen in the settings to the shell, which grabs them where the desktop lets it,
// and follows which keys are in force (the shortcut portal answers later than the first call).
import { useEffect } from "react";
import { useAwaySettings } from "@front/desktop/awaySettings";
import { keyGrabs, parseKeyAnswer } from "@front/desktop/awaySource";
import { isDesktopShell } from "@front/core/shell/bridge";
import { shellInvoke, shellListen } from "./shellCalls";

export function KeyBinder() {
  const { toggleKey, showKey } = useAwaySettings();

  useEffect(() => {
    if (!isDesktopShell()) return;
    shellInvoke("configure_keys", { toggle: toggleKey, show: showKey })
      .then((answer) => keyGrabs.set(parseKeyAnswer(answer)))
      .catch(() => keyGrabs.set({ mode: "none" }));
  }, [toggleKey, showKey]);

  useEffect(() => shellListen("keys", (payload) => keyGrabs.set(parseKeyAnswer(payload))), []);

  return null;
}
