// What a command of the running instance (`orvella --toggle`, `--switch`, `--stop`) does to the
// tracking, decided from plain state so that every answer the command line prints is tested.

export type AppCommandName = "toggle" | "switch" | "stop";

export interface AppCommandRequest {
  id: string;
  command: AppCommandName;
  /** The activity's name, for "switch". */
  activity: string;
}

export interface CommandActivity {
  id: number;
  name: string;
  trackable: boolean;
}

export interface CommandState {
  signedIn: boolean;
  running: { activityId: number; name: string } | null;
  activities: readonly CommandActivity[];
  /** Activity ids, most recently tracked first. */
  recentIds: readonly number[];
}

export type CommandPlan =
  | { kind: "stop"; message: string }
  | { kind: "start" | "switch"; activityId: number; message: string }
  | { kind: "none"; message: string }
  | { kind: "refuse"; message: string };

export function parseAppCommand(payload: unknown): AppCommandRequest | null {
  if (!payload || typeof payload !== "object") return null;
  const { id, command, activity } = payload as Record<string, unknown>;
  if (typeof id !== "string" || typeof activity !== "string") return null;
  if (command !== "toggle" && command !== "switch" && command !== "stop") return null;
  return { id, command, activity };
}

// Case does not matter on a command line; accents do ("Resume" is not "Résumé").
function sameName(a: string, b: string): boolean {
  const key = (name: string) => name.trim().normalize("NFC").toLowerCase();
  return key(a) === key(b);
}

function startOrSwitch(state: CommandState, target: CommandActivity): CommandPlan {
  if (!state.running) return { kind: "start", activityId: target.id, message: `Started ${target.name}` };
  if (state.running.activityId === target.id) return { kind: "none", message: `${target.name} is already running` };
  return {
    kind: "switch",
    activityId: target.id,
    message: `Switched from ${state.running.name} to ${target.name}`,
  };
}

export function planAppCommand(request: AppCommandRequest, state: CommandState): CommandPlan {
  if (!state.signedIn) return { kind: "refuse", message: "Not signed in to Orvella" };
  switch (request.command) {
    case "stop":
      return state.running
        ? { kind: "stop", message: `Stopped ${state.running.name}` }
        : { kind: "none", message: "Nothing was running" };
    case "toggle": {
      if (state.running) return { kind: "stop", message: `Stopped ${state.running.name}` };
      const last = state.recentIds
        .map((id) => state.activities.find((a) => a.id === id))
        .find((a): a is CommandActivity => !!a && a.trackable);
      if (!last) return { kind: "refuse", message: "No recent activity to start" };
      return startOrSwitch(state, last);
    }
    case "switch": {
      const named = state.activities.filter((a) => sameName(a.name, request.activity));
      if (named.length === 0) return { kind: "refuse", message: `No activity is named "${request.activity}"` };
      const target = named.find((a) => a.trackable);
      if (!target) return { kind: "refuse", message: `${named[0].name} is a group and cannot be tracked` };
      return startOrSwitch(state, target);
    }
  }
}
