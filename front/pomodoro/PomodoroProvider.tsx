// The one pomodoro session of the page: a thin React layer over PomodoroMachine, wired to the
// session, the tracking engine and its live channel.
import {
  createContext,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type ReactNode,
} from "react";
import { dataCache } from "@front/core/cache/DataCache";
import { useAuth } from "@front/core/session/useAuth";
import { LazySoundPlayer } from "@front/sounds/lazySoundPlayer";
import { useTimeTracking } from "@front/core/tracking/useTimeTracking";
import { haptic } from "@front/ui/haptics";
import { PomodoroMachine, type PomodoroViewState } from "./PomodoroMachine";

export interface PomodoroContextValue extends PomodoroViewState {
  openPomodoro(): void;
  closePomodoro(): void;
  startPomodoro(): void;
  togglePomodoro(): void;
  minimize(): void;
  restore(): void;
  pause(): void;
  resume(): void;
  skipToNext(): Promise<void>;
  confirmTransition(activityId: number | null): Promise<void>;
  skipTransition(): Promise<void>;
  cancelTransition(): void;
  restartPhase(): void;
  switchFocusActivity(activityId: number): Promise<void>;
  switchBreakActivity(activityId: number): Promise<void>;
  exitPomodoro(): void;
}

const PomodoroContext = createContext<PomodoroContextValue | null>(null);

export function PomodoroProvider({ children }: { children: ReactNode }) {
  const auth = useAuth();
  const tracking = useTimeTracking();
  const latest = useRef({ auth, tracking });
  latest.current = { auth, tracking };

  const [player] = useState(() => new LazySoundPlayer());
  const [machine] = useState(
    () =>
      new PomodoroMachine({
        getUser: () => latest.current.auth.user,
        currentActivityId: () => latest.current.tracking.currentEntry?.activity_id ?? null,
        switchTracking: (id) => latest.current.tracking.switchTracking(id),
        send: (message) => latest.current.tracking.wsSend(message),
        refreshProfile: async () => latest.current.auth.updateUser(await dataCache.read("getProfile", [])),
        sounds: player,
        haptic,
      }),
  );

  const restored = useRef(false);
  useEffect(() => {
    if (restored.current) machine.resumeClock();
    else machine.restoreFromStorage();
    restored.current = true;
    return () => {
      machine.dispose();
      player.close();
    };
  }, [machine, player]);

  // Service messages reach us through the tracking store, which hands it the pomodoro's own.
  const { setPomodoroHandler } = tracking;
  useEffect(() => {
    setPomodoroHandler(machine.applyMessage);
    return () => setPomodoroHandler(null);
  }, [setPomodoroHandler, machine]);

  // A change from one signed-in user to another value ends the session; the first id seen does not.
  const userId = auth.isAuthenticated && auth.user ? auth.user.id : null;
  const seenUser = useRef<number | null | undefined>(undefined);
  useEffect(() => {
    const previous = seenUser.current;
    seenUser.current = userId;
    if (previous !== undefined && previous !== null && previous !== userId) machine.accountChanged();
  }, [userId, machine]);

  const state = useSyncExternalStore(machine.subscribe, machine.getState);
  const value = useMemo<PomodoroContextValue>(
    () => ({
      ...state,
      openPomodoro: machine.openPomodoro,
      closePomodoro: machine.closePomodoro,
      startPomodoro: machine.startPomodoro,
      togglePomodoro: machine.togglePomodoro,
      minimize: machine.minimize,
      restore: machine.restore,
      pause: machine.pause,
      resume: machine.resume,
      skipToNext: machine.skipToNext,
      confirmTransition: machine.confirmTransition,
      skipTransition: machine.skipTransition,
      cancelTransition: machine.cancelTransition,
      restartPhase: machine.restartPhase,
      switchFocusActivity: machine.switchFocusActivity,
      switchBreakActivity: machine.switchBreakActivity,
      exitPomodoro: machine.exitPomodoro,
    }),
    [state, machine],
  );

  return <PomodoroContext.Provider value={value}>{children}</PomodoroContext.Provider>;
}

export function usePomodoro(): PomodoroContextValue {
  const context = useContext(PomodoroContext);
  if (!context) throw new Error("usePomodoro must be used within a PomodoroProvider");
  return context;
}
