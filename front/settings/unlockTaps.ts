// Counts taps on the version number; seven in a row, each within 1.5 s of the last, unlock.

export const UNLOCK_TAPS = 7;
export const UNLOCK_TAP_GAP_MS = 1500;

export class TapCounter {
  private count = 0;
  private lastTap = -Infinity;

  /** Records a tap at `now` and answers true when it completes the sequence. */
  tap(now: number): boolean {
    if (now - this.lastTap > UNLOCK_TAP_GAP_MS) this.count = 0;
    this.lastTap = now;
    this.count += 1;
    if (this.count >= UNLOCK_TAPS) {
      this.count = 0;
      return true;
    }
    return false;
  }
}
