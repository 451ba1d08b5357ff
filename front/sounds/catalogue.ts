// The pomodoro's sounds, in the order the settings offer them; ids are what the profile stores.

export interface SoundInfo {
  id: string;
  label: string;
}

export const SOUNDS: readonly SoundInfo[] = [
  { id: "beep", label: "Beep (default)" },
  { id: "achievement", label: "Achievement" },
  { id: "cheerful", label: "Cheerful" },
  { id: "chime", label: "Chime" },
  { id: "gentle-alarm", label: "Gentle Alarm" },
  { id: "relax", label: "Relax" },
  { id: "soft-bells", label: "Soft Bells" },
  { id: "sorted", label: "Sorted" },
  { id: "successful", label: "Successful" },
  { id: "tiny-bell", label: "Tiny Bell" },
];

/** "beep" is synthesised; every other sound is a file served under "/sounds/". */
export const BEEP = "beep";

/** The file of a sound; ids outside the catalogue have none, so no path is built from outside text. */
export function soundUrl(id: string): string | null {
  return id !== BEEP && SOUNDS.some((s) => s.id === id) ? `/sounds/${id}.mp3` : null;
}

export const CLIP_VOLUME = 0.5;
export const BEEP_GAIN = 0.3;
export const BEEP_SECONDS = 0.3;
