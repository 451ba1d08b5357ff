// Short vibration patterns for hosts that can vibrate; elsewhere nothing happens.

export type HapticKind = "light" | "medium" | "heavy" | "success" | "warning" | "error" | "selection";

export const HAPTIC_PATTERNS: Record<HapticKind, number | number[]> = {
  light: 30,
  medium: 50,
  heavy: 80,
  success: [30, 50, 30],
  warning: 100,
  error: [50, 30, 50, 30, 50],
  selection: 10,
};

export function haptic(kind: HapticKind): void {
  try {
    if (typeof navigator !== "undefined" && typeof navigator.vibrate === "function") {
      navigator.vibrate(HAPTIC_PATTERNS[kind]);
    }
  } catch {
    // Vibration is a courtesy; a refusal changes nothing.
  }
}

export const haptics = {
  light: () => haptic("light"),
  medium: () => haptic("medium"),
  heavy: () => haptic("heavy"),
  success: () => haptic("success"),
  warning: () => haptic("warning"),
  error: () => haptic("error"),
  selection: () => haptic("selection"),
};
