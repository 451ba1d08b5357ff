// The desktop update check: asks the default service for the latest release of this platform.
import { useCallback, useEffect, useRef, useState } from "react";
import { dataCache } from "@front/core/cache/DataCache";
import { CURRENT_VERSION, readVersionAnswer } from "./version";

export interface UpdateState {
  updateAvailable: boolean;
  latestVersion: string | null;
  downloadUrl: string | null;
  checking: boolean;
  lastChecked: Date | null;
  currentVersion: string;
}

export const INITIAL_UPDATE_STATE: UpdateState = {
  updateAvailable: false,
  latestVersion: null,
  downloadUrl: null,
  checking: false,
  lastChecked: null,
  currentVersion: CURRENT_VERSION,
};

/**
 * One run of the check over `state`; a failure or an answer without this platform leaves the
 * earlier answer in place, so the check never reports an error.
 */
export async function runUpdateCheck(
  fetchVersions: () => Promise<unknown>,
  userAgent: string,
  state: UpdateState,
): Promise<UpdateState> {
  try {
    const info = readVersionAnswer(await fetchVersions(), userAgent);
    if (!info) return { ...state, checking: false };
    return {
      ...state,
      latestVersion: info.latestVersion,
      downloadUrl: info.downloadUrl,
      lastChecked: new Date(),
      updateAvailable: info.updateAvailable,
      checking: false,
    };
  } catch {
    return { ...state, checking: false };
  }
}

/** Runs the check once when the view is shown; `checkForUpdates` runs it again. */
export function useUpdateCheck(enabled = true): UpdateState & { checkForUpdates(): Promise<void> } {
  const [state, setState] = useState<UpdateState>(INITIAL_UPDATE_STATE);
  const current = useRef(state);
  current.current = state;

  const checkForUpdates = useCallback(async () => {
    setState((s) => ({ ...s, checking: true }));
    const after = await runUpdateCheck(
      () => dataCache.read("getDesktopVersion", []),
      navigator.userAgent,
      current.current,
    );
    setState(after);
  }, []);

  useEffect(() => {
    if (enabled) void checkForUpdates();
  }, [enabled, checkForUpdates]);

  return { ...state, checkForUpdates };
}
