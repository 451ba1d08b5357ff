// Plays the pomodoro's sounds: decoded ahead of time when a session starts, so a phase end sounds
// without a network fetch, with audio elements as the fallback. Sound is a courtesy: every failure
// is swallowed and the next fallback tried.
import { BEEP, CLIP_VOLUME, soundUrl } from "./catalogue";
import { playBuffer, playTone } from "./tones";

export interface AudioEnvironment {
  createContext(): AudioContext;
  createAudio(url: string): HTMLAudioElement;
  fetch(url: string): Promise<Response>;
}

export const browserAudio: AudioEnvironment = {
  createContext: () => new AudioContext(),
  createAudio: (url) => new Audio(url),
  fetch: (url) => fetch(url),
};

export class SoundPlayer {
  private context: AudioContext | null = null;
  private readonly decoded = new Map<string, AudioBuffer>();
  private readonly elements = new Map<string, HTMLAudioElement>();

  constructor(private readonly env: AudioEnvironment = browserAudio) {}

  preload(id: string): void {
    const url = soundUrl(id);
    if (!url) return;
    try {
      if (!this.elements.has(id)) {
        const element = this.clip(url);
        element.load();
        this.elements.set(id, element);
      }
    } catch {
      // No audio element here; play() falls back further.
    }
    if (!this.decoded.has(id)) void this.decodeAndKeep(id, url);
  }

  play(id: string): void {
    void this.playAsync(id).catch(() => undefined);
  }

  close(): void {
    const context = this.context;
    this.context = null;
    context?.close().catch(() => undefined);
  }

  private async playAsync(id: string): Promise<void> {
    if (id === BEEP) {
      const context = this.ensureContext();
      if (context.state === "suspended") await context.resume().catch(() => undefined);
      playTone(context, 800);
      playTone(context, 1000, 0.35);
      return;
    }
    const url = soundUrl(id);
    if (!url) return;
    // A device that only follows another's session never preloaded. Decoding now still beats an
    // audio element: WebKitGTK's media elements cannot load the desktop shell's own URL scheme.
    const buffer = this.decoded.get(id) ?? (await this.decodeAndKeep(id, url));
    if (buffer) {
      try {
        await playBuffer(this.ensureContext(), buffer, CLIP_VOLUME);
        return;
      } catch {
        // Go on to the audio element.
      }
    }
    const element = this.elements.get(id);
    if (element) {
      try {
        element.currentTime = 0;
        await element.play();
        return;
      } catch {
        // The platform refused this element; a fresh one may still play.
      }
    }
    await this.clip(url).play();
  }

  /** The decoded clip, kept for the next play; undefined when it cannot be had. */
  private async decodeAndKeep(id: string, url: string): Promise<AudioBuffer | undefined> {
    try {
      const buffer = await this.decode(url);
      this.decoded.set(id, buffer);
      return buffer;
    } catch {
      return undefined;
    }
  }

  private async decode(url: string): Promise<AudioBuffer> {
    const response = await this.env.fetch(url);
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    return this.ensureContext().decodeAudioData(await response.arrayBuffer());
  }

  private ensureContext(): AudioContext {
    this.context ??= this.env.createContext();
    return this.context;
  }

  private clip(url: string): HTMLAudioElement {
    const element = this.env.createAudio(url);
    element.volume = CLIP_VOLUME;
    return element;
  }
}

/** The settings page's preview: stands alone on each press, one tone for "beep". */
export async function previewSound(id: string, env: AudioEnvironment = browserAudio): Promise<void> {
  try {
    if (id === BEEP) {
      const context = env.createContext();
      // Each preview has its own context; closing it when the sound ends keeps them from piling up.
      playTone(context, 800).onended = () => void context.close().catch(() => undefined);
      return;
    }
    const url = soundUrl(id);
    if (!url) return;
    try {
      const context = env.createContext();
      const response = await env.fetch(url);
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      const source = await playBuffer(
        context,
        await context.decodeAudioData(await response.arrayBuffer()),
        CLIP_VOLUME,
      );
      source.onended = () => void context.close().catch(() => undefined);
    } catch {
      const element = env.createAudio(url);
      element.volume = CLIP_VOLUME;
      await element.play();
    }
  } catch {
    // A preview that cannot play is simply not heard.
  }
}
