// The pomodoro's sounds behind a loader: the player and its clip table load with the first preload
// (which comes well before any phase ends), so the first page does not carry them.
import type { SoundPlayer } from "./SoundPlayer";

export class LazySoundPlayer {
  private player: Promise<SoundPlayer> | null = null;

  private load(): Promise<SoundPlayer> {
    this.player ??= import("./SoundPlayer").then((m) => new m.SoundPlayer());
    return this.player;
  }

  preload(id: string): void {
    void this.load()
      .then((p) => p.preload(id))
      .catch(() => undefined);
  }

  play(id: string): void {
    void this.load()
      .then((p) => p.play(id))
      .catch(() => undefined);
  }

  close(): void {
    void this.player?.then((p) => p.close()).catch(() => undefined);
  }
}
