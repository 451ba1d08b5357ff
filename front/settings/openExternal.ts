// Opens an outside address: through the desktop shell's system opener, else in a new window.
import { invoke, isDesktopShell } from "@front/core/shell/bridge";

export async function openExternal(url: string): Promise<void> {
  if (isDesktopShell()) {
    try {
      await invoke("open_url", { url });
      return;
    } catch (error) {
      console.error("Failed to open link:", error);
    }
  }
  window.open(url, "_blank", "noopener,noreferrer");
}
