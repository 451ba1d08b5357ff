import { useEffect, useRef, useState } from "react";
import { Search, X } from "lucide-react";
import { dataCache } from "@front/core/cache/DataCache";
import { ActivityIcon } from "@front/catalogue/icons/ActivityIcon";
import { cn } from "@front/ui/cn";
import { PHASE_TITLES } from "../display";
import { usePomodoro } from "../PomodoroProvider";
import type { PomodoroPhase } from "../settings";
import { promptActivities } from "./promptList";
import { FOCUS_RING } from "./theme";
import { useTrackedActivity } from "./useTrackedActivity";

/** Asks which activity the coming phase should track. */
export function PromptScreen({ next }: { next: PomodoroPhase }) {
  const { confirmTransition, skipTransition, cancelTransition } = usePomodoro();
  const { activities, trackedId } = useTrackedActivity();
  const [recentIds, setRecentIds] = useState<number[]>([]);
  const [search, setSearch] = useState("");
  const answered = useRef(false);
  const searchField = useRef<HTMLInputElement>(null);
  const name = PHASE_TITLES[next];
  const focus = next === "focus";

  useEffect(() => {
    let live = true;
    dataCache
      .read("getRecentActivityIds", [])
      .then((ids) => live && setRecentIds(ids))
      .catch(() => undefined);
    // On narrow screens the on-screen keyboard would cover the list.
    if (window.innerWidth > 768) searchField.current?.focus();
    return () => {
      live = false;
    };
  }, []);

  const answer = (run: () => Promise<void>) => {
    if (answered.current) return;
    answered.current = true;
    void run();
  };

  const rows = promptActivities(activities, recentIds, search);
  return (
    <div
      className={cn(
        "flex flex-1 items-center justify-center p-4",
        focus ? "bg-orange-500/90 dark:bg-orange-950" : "bg-emerald-600/90 dark:bg-emerald-950",
      )}
    >
      <div className="flex max-h-[85vh] w-full max-w-md flex-col overflow-hidden rounded-2xl bg-card text-card-foreground shadow-2xl">
        <div className="flex items-start gap-3 border-b border-border p-5">
          <div className="flex-1">
            <h2 className="text-lg font-semibold">Switching to {name}</h2>
            <p className="mt-1 text-sm text-muted-foreground">
              Pick an activity for the {name.toLowerCase()} phase, or skip to continue without switching.
            </p>
          </div>
          <button
            type="button"
            aria-label="Close"
            onClick={cancelTransition}
            className={`rounded-md p-1 text-muted-foreground hover:bg-muted ${FOCUS_RING}`}
          >
            <X className="size-5" aria-hidden />
          </button>
        </div>
        <div className="relative border-b border-border px-4 py-3">
          <Search
            className="pointer-events-none absolute top-1/2 left-7 size-4 -translate-y-1/2 text-muted-foreground"
            aria-hidden
          />
          <input
            ref={searchField}
            type="search"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
            placeholder="Search activities..."
            aria-label="Search activities..."
            className="h-10 w-full rounded-md border border-input bg-background pr-3 pl-9 text-sm outline-none focus-visible:ring-[3px] focus-visible:ring-primary/40"
          />
        </div>
        <ul className="min-h-0 flex-1 overflow-y-auto p-2" aria-label="Activities">
          {rows.length === 0 && (
            <li className="px-3 py-6 text-center text-sm text-muted-foreground">No activities found</li>
          )}
          {rows.map((activity) => {
            const current = activity.id === trackedId;
            return (
              <li key={activity.id}>
                <button
                  type="button"
                  onClick={() => answer(current ? skipTransition : () => confirmTransition(activity.id))}
                  className={cn(
                    "flex w-full items-center gap-3 rounded-lg px-3 py-2.5 text-left text-sm hover:bg-muted",
                    current &&
                      (focus ? "bg-orange-100 dark:bg-orange-950/60" : "bg-emerald-100 dark:bg-emerald-950/60"),
                    "outline-none focus-visible:ring-[3px] focus-visible:ring-primary/40",
                  )}
                >
                  <ActivityIcon icon={activity.icon} color={activity.icon_color} place="selector" size={22} />
                  <span className="min-w-0 flex-1 truncate">{activity.name}</span>
                  {current && (
                    <span
                      className={cn(
                        "rounded-full px-2 py-0.5 text-xs font-medium",
                        focus
                          ? "bg-orange-200 text-orange-900 dark:bg-orange-900 dark:text-orange-100"
                          : "bg-emerald-200 text-emerald-900 dark:bg-emerald-900 dark:text-emerald-100",
                      )}
                    >
                      Current
                    </span>
                  )}
                </button>
              </li>
            );
          })}
        </ul>
        <div className="border-t border-border p-3">
          <button
            type="button"
            onClick={() => answer(skipTransition)}
            className="w-full rounded-lg px-3 py-2.5 text-sm font-medium text-muted-foreground outline-none hover:bg-muted focus-visible:ring-[3px] focus-visible:ring-primary/40"
          >
            Skip — continue without switching
          </button>
        </div>
      </div>
    </div>
  );
}
