// Keeps the end of the verification-resend cooldown in local storage so it survives reloads.

export const RESEND_COOLDOWN_KEY = "resend_verification_cooldown";
export const RESEND_COOLDOWN_MS = 60_000;

function storage(): Storage | undefined {
  try {
    return window.localStorage;
  } catch {
    return undefined;
  }
}

/** Whole seconds left of a stored cooldown; a stale or unreadable value is removed and gives 0. */
export function readRemainingCooldown(now: number = Date.now()): number {
  const store = storage();
  let raw: string | null;
  try {
    raw = store?.getItem(RESEND_COOLDOWN_KEY) ?? null;
  } catch {
    return 0;
  }
  if (raw === null) return 0;
  const end = Number(raw);
  const remaining = Number.isFinite(end) ? Math.max(0, Math.ceil((end - now) / 1000)) : 0;
  if (remaining === 0) clearCooldown();
  return remaining;
}

export function startCooldown(now: number = Date.now()): number {
  try {
    storage()?.setItem(RESEND_COOLDOWN_KEY, String(now + RESEND_COOLDOWN_MS));
  } catch {
    // A cooldown that cannot be stored still runs for this page load.
  }
  return RESEND_COOLDOWN_MS / 1000;
}

export function clearCooldown(): void {
  try {
    storage()?.removeItem(RESEND_COOLDOWN_KEY);
  } catch {
    // Nothing to clear when storage is unavailable.
  }
}
