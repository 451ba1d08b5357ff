// The pomodoro session: phases, the wall-clock countdown, the session record on this device and on
// the live channel, and the tracking switches at phase changes. Plain TypeScript so the rules run
// under fake timers without React; the provider is a thin layer over it.
import type { User } from "@front/core/api/types";
import {
  asActiveRecord,
  readStoredRecord,
  remainingOf,
  toWireState,
  writeStoredRecord,
  type ActivePomodoroState,
  type PomodoroState,
} from "./record";
import {
  breakAfterFocus,
  focusAfterBreak,
  nextPhase,
  phaseLengthMs,
  settingsFromProfile,
  snapshotFromRecord,
  type PomodoroPhase,
  type PomodoroSettings,
} from "./settings";

export const TICK_MS = 1000;
export const ECHO_WINDOW_MS = 2000;

export interface PomodoroViewState {
  isOpen: boolean;
  isActive: boolean;
  isMinimized: boolean;
  isPaused: boolean;
  phase: PomodoroPhase;
  focusActivityId: number | null;
  breakActivityId: number | null;
  sessionNumber: number;
  seriesNumber: number;
  remainingMs: number;
  totalMs: number;
  pendingTransition: PomodoroPhase | null;
  extensionMs: number;
  sessionSettings: PomodoroSettings | null;
}

export const INITIAL_VIEW_STATE: PomodoroViewState = {
  isOpen: false,
  isActive: false,
  isMinimized: false,
  isPaused: false,
  phase: "focus",
  focusActivityId: null,
  breakActivityId: null,
  sessionNumber: 1,
  seriesNumber: 1,
  remainingMs: 0,
  totalMs: 0,
  pendingTransition: null,
  extensionMs: 0,
  sessionSettings: null,
};

export interface PomodoroSoundOutput {
  preload(id: string): void;
  play(id: string): void;
}

export interface PomodoroDeps {
  getUser(): User | null;
  /** The activity of the running tracking entry, if any. */
  currentActivityId(): number | null;
  switchTracking(activityId: number): Promise<void>;
  send(message: Record<string, unknown>): void;
  refreshProfile(): Promise<void>;
  sounds: PomodoroSoundOutput;
  haptic(kind: "medium" | "success"): void;
  now?: () => number;
}

type Trigger = [boolean, boolean, number];

export class PomodoroMachine {
  private state: PomodoroViewState = INITIAL_VIEW_STATE;
  private readonly listeners = new Set<() => void>();
  private clockStart = 0;
  private clockLength = 0;
  private ticker: ReturnType<typeof setInterval> | null = null;
  private transitioning = false;
  private keptRemainingMs = 0;
  private preferredBreakActivityId: number | null = null;
  private applyingRemote = false;
  private lastLocalWrite = 0;
  private lastTrigger: Trigger = [false, false, 0];

  constructor(private deps: PomodoroDeps) {}

  /** Swaps the collaborators (the provider hands in fresh callbacks on every render). */
  setDeps(deps: PomodoroDeps): void {
    this.deps = deps;
  }

  getState = (): PomodoroViewState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  dispose(): void {
    this.stopClock();
  }

  /** Restarts the ticker of a running clock after `dispose` (a remount keeps the session). */
  resumeClock(): void {
    const { isActive, isPaused, pendingTransition } = this.state;
    if (this.ticker !== null || !isActive || isPaused || pendingTransition || this.clockStart === 0) return;
    this.startTicker();
    this.tick();
    this.settle();
  }

  // ---- operations ----

  openPomodoro = (): void => {
    this.set({ isOpen: true });
    this.deps.refreshProfile().catch(() => undefined);
  };

  closePomodoro = (): void => this.set({ isOpen: false });

  minimize = (): void => this.set({ isMinimized: true });

  restore = (): void => this.set({ isMinimized: false });

  togglePomodoro = (): void => {
    if (this.state.isActive) this.set({ isMinimized: false });
    else this.openPomodoro();
  };

  startPomodoro = (): void => {
    const settings = settingsFromProfile(this.deps.getUser());
    const now = this.now();
    this.preferredBreakActivityId = null;
    this.keptRemainingMs = 0;
    this.set({
      sessionSettings: settings,
      isOpen: false,
      isActive: true,
      isMinimized: false,
      isPaused: false,
      pendingTransition: null,
      phase: "focus",
      extensionMs: 0,
      focusActivityId: this.deps.currentActivityId(),
      breakActivityId: null,
      sessionNumber: 1,
      seriesNumber: 1,
    });
    this.preloadSounds(settings);
    this.beginClock(now, settings.focusDurationMs);
    this.save({ ...this.baseRecord(), phaseStartTime: iso(now), phaseDurationMs: settings.focusDurationMs });
    this.deps.haptic("medium");
    this.settle();
  };

  pause = (): void => {
    if (!this.state.isActive || this.state.isPaused) return;
    const now = this.now();
    const left = this.clockLeft(now);
    this.keptRemainingMs = left;
    this.stopClock();
    this.set({ isPaused: true, remainingMs: left });
    this.save({
      ...this.baseRecord(),
      phaseStartTime: iso(now),
      phaseDurationMs: left,
      originalDurationMs: this.state.totalMs,
      extensionMs: this.state.extensionMs,
    });
    this.settle();
  };

  resume = (): void => {
    if (!this.state.isActive || !this.state.isPaused) return;
    const now = this.now();
    const totalMs = this.state.totalMs;
    this.set({ isPaused: false });
    this.beginClock(now, this.keptRemainingMs);
    this.set({ totalMs });
    this.save({
      ...this.baseRecord(),
      phaseStartTime: iso(now),
      phaseDurationMs: this.keptRemainingMs,
      originalDurationMs: totalMs,
      extensionMs: this.state.extensionMs,
    });
    this.settle();
  };

  skipToNext = async (): Promise<void> => {
    if (!this.state.isActive) return;
    const settings = this.settingsInEffect();
    const wasPaused = this.state.isPaused;
    const next = nextPhase(this.state.phase, this.state.sessionNumber, settings);
    this.set({ isPaused: false });
    if (settings.promptActivitySwitch) {
      // A paused phase keeps the time it had at the pause; its last clock has gone on ageing since.
      if (!wasPaused) this.keptRemainingMs = this.clockLeft(this.now());
      this.stopClock();
      this.set({ isMinimized: false, pendingTransition: next });
      this.settle();
      return;
    }
    this.stopClock();
    this.set({ extensionMs: 0 });
    if (next === "focus") await this.beginFocusAfterBreak(null, true);
    else await this.beginPhase(next, phaseLengthMs(next, settings), this.preferredBreakActivityId);
  };

  confirmTransition = async (activityId: number | null): Promise<void> => {
    const pending = this.state.pendingTransition;
    if (!pending) return;
    this.set({ pendingTransition: null, extensionMs: 0 });
    if (pending === "focus") await this.beginFocusAfterBreak(activityId, false);
    else await this.beginPhase(pending, phaseLengthMs(pending, this.settingsInEffect()), activityId);
  };

  skipTransition = (): Promise<void> => this.confirmTransition(null);

  cancelTransition = (): void => {
    this.set({ pendingTransition: null });
    if (this.keptRemainingMs > 0) {
      const totalMs = this.state.totalMs;
      this.beginClock(this.now(), this.keptRemainingMs);
      this.set({ totalMs });
    }
    this.settle();
  };

  restartPhase = (): void => {
    if (!this.state.isActive) return;
    const now = this.now();
    const length = phaseLengthMs(this.state.phase, this.settingsInEffect());
    this.set({ isPaused: false, extensionMs: 0 });
    this.beginClock(now, length);
    this.save({ ...this.baseRecord(), phaseStartTime: iso(now), phaseDurationMs: length });
    this.settle();
  };

  switchFocusActivity = async (activityId: number): Promise<void> => {
    if (!this.state.isActive || this.state.phase !== "focus") return;
    this.set({ focusActivityId: activityId });
    this.save({ ...this.activityRecord(), focusActivityId: activityId, breakActivityId: null });
    await this.switchTo(activityId);
  };

  switchBreakActivity = async (activityId: number): Promise<void> => {
    if (!this.state.isActive || this.state.phase === "focus") return;
    this.preferredBreakActivityId = activityId;
    this.set({ breakActivityId: activityId });
    this.save({ ...this.activityRecord(), breakActivityId: activityId, preferredBreakActivityId: activityId });
    await this.switchTo(activityId);
  };

  exitPomodoro = (): void => {
    this.endLocally();
    this.save({ active: false });
    this.settle();
  };

  /** The signed-in user changed (or signed out): the session ends and the Ready screen closes. */
  accountChanged(): void {
    this.exitPomodoro();
    this.set({ isOpen: false });
    writeStoredRecord({ active: false });
  }

  // ---- start-up and the live channel ----

  /** Takes up the session kept on this device, if any. Never switches tracking or plays a sound. */
  restoreFromStorage(): void {
    const record = readStoredRecord();
    if (!record) return;
    const snapshot = snapshotFromRecord(record);
    if (snapshot) this.set({ sessionSettings: snapshot });
    this.preloadSounds(snapshot ?? settingsFromProfile(this.deps.getUser()));
    this.preferredBreakActivityId = record.preferredBreakActivityId ?? null;
    this.takeRecordFields(record);
    const now = this.now();
    if (record.isPaused) {
      this.takePaused(record);
    } else if (remainingOf(record, now) <= 0) {
      this.set({ remainingMs: 0, totalMs: record.phaseDurationMs });
    } else {
      this.beginClock(Date.parse(record.phaseStartTime), record.phaseDurationMs);
      if (record.originalDurationMs !== undefined) this.set({ totalMs: record.originalDurationMs });
    }
    this.settle();
  }

  /** Applies "pomodoro_state" and "pomodoro_state_changed"; other messages are not ours. */
  applyMessage = (message: { type: string; state?: unknown }): void => {
    if (message.type !== "pomodoro_state" && message.type !== "pomodoro_state_changed") return;
    const changed = message.type === "pomodoro_state_changed";
    if (changed && this.now() - this.lastLocalWrite < ECHO_WINDOW_MS) return;
    const raw = message.state as { active?: unknown } | null | undefined;
    const record = asActiveRecord(raw);
    if (!record) {
      if (raw && raw.active === true) {
        // An active record we cannot read must not end the session here.
        console.warn("Pomodoro: Ignoring an unreadable session record", raw);
        return;
      }
      if (!this.state.isActive) return;
      this.applyingRemote = true;
      this.endLocally();
      writeStoredRecord({ active: false });
      this.applyingRemote = false;
      this.settle();
      return;
    }
    const snapshot = snapshotFromRecord(record);
    if (snapshot) this.set({ sessionSettings: snapshot });
    const settings = snapshot ?? this.settingsInEffect();
    if (changed) this.announceRemoteChange(record, settings);

    this.applyingRemote = true;
    this.preferredBreakActivityId = record.preferredBreakActivityId ?? null;
    this.takeRecordFields(record);
    this.set({ pendingTransition: null });
    const now = this.now();
    if (record.isPaused) {
      this.takePaused(record);
      this.stopClock();
    } else if (remainingOf(record, now) <= 0) {
      this.set({ isPaused: false, remainingMs: 0, totalMs: record.phaseDurationMs });
      this.clockStart = Date.parse(record.phaseStartTime);
      this.clockLength = record.phaseDurationMs;
    } else {
      this.set({ isPaused: false });
      this.beginClock(Date.parse(record.phaseStartTime), record.phaseDurationMs);
      if (record.originalDurationMs !== undefined) this.set({ totalMs: record.originalDurationMs });
    }
    writeStoredRecord(toWireState(record, snapshot));
    this.applyingRemote = false;
    this.settle();
  };

  // ---- phase end ----

  private async phaseEnd(): Promise<void> {
    if (this.transitioning || this.applyingRemote) return;
    const now = this.now();
    if (this.clockStart !== 0 && now - this.clockStart < this.clockLength) return;
    this.clockStart = 0;
    this.transitioning = true;
    try {
      const settings = this.settingsInEffect();
      const { phase, sessionNumber } = this.state;
      if (!settings.autoSwitch) {
        const extra = phase === "focus" ? settings.extraFocusMs : settings.extraBreakMs;
        this.deps.sounds.play(settings.soundExtraTime);
        this.deps.haptic("medium");
        const extensionMs = this.state.extensionMs + extra;
        this.set({ extensionMs });
        this.beginClock(now, extra);
        const totalMs = phaseLengthMs(phase, settings) + extensionMs;
        this.set({ totalMs });
        this.save({
          ...this.baseRecord(),
          phaseStartTime: iso(now),
          phaseDurationMs: extra,
          originalDurationMs: totalMs,
          extensionMs,
        });
      } else if (phase === "focus") {
        const next = breakAfterFocus(sessionNumber, settings);
        this.deps.sounds.play(settings.soundFocusEnd);
        this.deps.haptic("success");
        if (settings.promptActivitySwitch) this.awaitChoice(next);
        else {
          this.set({ extensionMs: 0 });
          await this.beginPhase(next, phaseLengthMs(next, settings), this.preferredBreakActivityId);
        }
      } else {
        this.deps.sounds.play(settings.soundBreakEnd);
        this.deps.haptic("medium");
        if (settings.promptActivitySwitch) this.awaitChoice("focus");
        else {
          this.set({ extensionMs: 0 });
          await this.beginFocusAfterBreak(null, true);
        }
      }
    } finally {
      this.transitioning = false;
      this.settle();
    }
  }

  private awaitChoice(next: PomodoroPhase): void {
    this.stopClock();
    this.keptRemainingMs = 0;
    this.set({ isMinimized: false, pendingTransition: next });
  }

  private async beginPhase(phase: PomodoroPhase, length: number, activityId: number | null): Promise<void> {
    const now = this.now();
    this.set({ phase, breakActivityId: activityId });
    this.beginClock(now, length);
    this.save({ ...this.baseRecord(), phaseStartTime: iso(now), phaseDurationMs: length });
    this.settle();
    if (activityId !== null) await this.switchTo(activityId);
  }

  /** Focus after a break; `chosen` replaces the focus activity, `followFocus` switches back to it. */
  private async beginFocusAfterBreak(chosen: number | null, followFocus: boolean): Promise<void> {
    const settings = this.settingsInEffect();
    const now = this.now();
    const numbers = focusAfterBreak(this.state.sessionNumber, this.state.seriesNumber, settings);
    const focusActivityId = chosen ?? this.state.focusActivityId;
    this.set({ ...numbers, phase: "focus", breakActivityId: null, focusActivityId });
    this.beginClock(now, settings.focusDurationMs);
    this.save({ ...this.baseRecord(), phaseStartTime: iso(now), phaseDurationMs: settings.focusDurationMs });
    this.settle();
    const target = followFocus ? focusActivityId : chosen;
    if (target !== null) await this.switchTo(target);
  }

  // ---- clock ----

  private beginClock(start: number, length: number): void {
    this.clockStart = start;
    this.clockLength = length;
    this.set({ totalMs: length });
    this.stopClock();
    this.tick();
    this.startTicker();
  }

  private startTicker(): void {
    this.ticker = setInterval(() => {
      this.tick();
      this.settle();
    }, TICK_MS);
  }

  private tick(): void {
    this.set({ remainingMs: Math.max(0, this.clockLength - (this.now() - this.clockStart)) });
  }

  private stopClock(): void {
    if (this.ticker !== null) clearInterval(this.ticker);
    this.ticker = null;
  }

  private clockLeft(now: number): number {
    return Math.max(0, this.clockLength - (now - this.clockStart));
  }

  /** Runs the phase-end check when one of the three fields it watches has changed. */
  private settle(): void {
    const { isActive, isPaused, remainingMs } = this.state;
    const [a, p, r] = this.lastTrigger;
    if (a === isActive && p === isPaused && r === remainingMs) return;
    this.lastTrigger = [isActive, isPaused, remainingMs];
    if (isActive && !isPaused && remainingMs <= 0 && this.clockStart !== 0) void this.phaseEnd();
  }

  // ---- records ----

  private baseRecord(): ActivePomodoroState {
    const s = this.state;
    return {
      active: true,
      phase: s.phase,
      isPaused: s.isPaused,
      focusActivityId: s.focusActivityId,
      breakActivityId: s.breakActivityId,
      preferredBreakActivityId: this.preferredBreakActivityId,
      sessionNumber: s.sessionNumber,
      seriesNumber: s.seriesNumber,
      phaseStartTime: "",
      phaseDurationMs: 0,
    };
  }

  /** The record after a change of activity: the countdown as it stands, unchanged. */
  private activityRecord(): ActivePomodoroState {
    const s = this.state;
    const record: ActivePomodoroState = s.isPaused
      ? { ...this.baseRecord(), phaseStartTime: iso(this.now()), phaseDurationMs: this.keptRemainingMs }
      : { ...this.baseRecord(), phaseStartTime: iso(this.clockStart), phaseDurationMs: this.clockLength };
    if (s.isPaused || s.extensionMs > 0) record.originalDurationMs = s.totalMs;
    record.extensionMs = s.extensionMs;
    return record;
  }

  private save(record: PomodoroState): void {
    const state = toWireState(record, record.active ? this.state.sessionSettings : null);
    writeStoredRecord(state);
    if (this.applyingRemote) return;
    this.lastLocalWrite = this.now();
    this.deps.send({ type: "update_pomodoro_state", state });
  }

  private takeRecordFields(record: ActivePomodoroState): void {
    this.set({
      isActive: true,
      phase: record.phase,
      focusActivityId: record.focusActivityId ?? null,
      breakActivityId: record.breakActivityId ?? null,
      sessionNumber: record.sessionNumber ?? 1,
      seriesNumber: record.seriesNumber ?? 1,
      extensionMs: record.extensionMs ?? 0,
    });
  }

  private takePaused(record: ActivePomodoroState): void {
    this.keptRemainingMs = record.phaseDurationMs;
    this.set({
      isPaused: true,
      remainingMs: record.phaseDurationMs,
      totalMs: record.originalDurationMs ?? record.phaseDurationMs,
    });
  }

  private endLocally(): void {
    this.stopClock();
    this.clockStart = 0;
    this.clockLength = 0;
    this.keptRemainingMs = 0;
    this.preferredBreakActivityId = null;
    this.set({ ...INITIAL_VIEW_STATE, isOpen: this.state.isOpen });
  }

  // ---- collaborators ----

  private announceRemoteChange(record: ActivePomodoroState, settings: PomodoroSettings): void {
    if (record.phase !== this.state.phase) {
      this.deps.sounds.play(record.phase === "focus" ? settings.soundBreakEnd : settings.soundFocusEnd);
      this.deps.haptic("medium");
    } else if ((record.extensionMs ?? 0) > this.state.extensionMs) {
      this.deps.sounds.play(settings.soundExtraTime);
      this.deps.haptic("medium");
    }
  }

  private settingsInEffect(): PomodoroSettings {
    return this.state.sessionSettings ?? settingsFromProfile(this.deps.getUser());
  }

  private preloadSounds(settings: PomodoroSettings): void {
    this.deps.sounds.preload(settings.soundFocusEnd);
    this.deps.sounds.preload(settings.soundBreakEnd);
    this.deps.sounds.preload(settings.soundExtraTime);
  }

  private async switchTo(activityId: number): Promise<void> {
    try {
      await this.deps.switchTracking(activityId);
    } catch {
      // The tracking engine reports its own failures; the phase change stands.
    }
  }

  private now(): number {
    return (this.deps.now ?? Date.now)();
  }

  private set(patch: Partial<PomodoroViewState>): void {
    let changed = false;
    for (const key of Object.keys(patch) as (keyof PomodoroViewState)[]) {
      if (this.state[key] !== patch[key]) changed = true;
    }
    if (!changed) return;
    this.state = { ...this.state, ...patch };
    for (const listener of this.listeners) listener();
  }
}

function iso(epochMs: number): string {
  return new Date(epochMs).toISOString();
}
