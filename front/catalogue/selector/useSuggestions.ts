// Asks the service for the recent, around-now and (with a context) next activities each time the
// selector opens; a failed request keeps the list it had.
import { useEffect, useState } from "react";
import { dataCache } from "@front/core/cache/DataCache";
import type { Suggestions } from "./choices";

interface Answered {
  recent: boolean;
  aroundNow: boolean;
  next: boolean;
}

export interface SuggestionsState {
  suggestions: Suggestions;
  /** True while a list the recent tab needs has not answered. */
  loading: boolean;
}

const EMPTY: Suggestions = { recent: [], aroundNow: [], next: [] };

export function useSuggestions(open: boolean, contextId: number | null | undefined): SuggestionsState {
  const [suggestions, setSuggestions] = useState<Suggestions>(EMPTY);
  const [answered, setAnswered] = useState<Answered>({ recent: false, aroundNow: false, next: false });
  const hasContext = contextId !== null && contextId !== undefined;
  // Forget the previous answers as the selector opens, so its old list does not flash up first.
  const [seenOpen, setSeenOpen] = useState(open);
  if (open !== seenOpen) {
    setSeenOpen(open);
    if (open) setAnswered({ recent: false, aroundNow: false, next: false });
  }

  useEffect(() => {
    if (!open) return;
    let live = true;
    const settle = (key: "recent" | "aroundNow", request: Promise<number[]>) =>
      request
        .then((ids) => live && setSuggestions((s) => ({ ...s, [key]: ids })))
        .catch(() => undefined)
        .finally(() => live && setAnswered((a) => ({ ...a, [key]: true })));
    void settle("recent", dataCache.read("getRecentActivityIds", []));
    void settle("aroundNow", dataCache.read("getAroundNowActivityIds", []));
    return () => {
      live = false;
    };
  }, [open]);

  useEffect(() => {
    if (!open || !hasContext) return;
    let live = true;
    setAnswered((a) => ({ ...a, next: false }));
    dataCache
      .read("getNextActivityIds", [contextId as number])
      .then((ids) => live && setSuggestions((s) => ({ ...s, next: ids })))
      .catch(() => undefined)
      .finally(() => live && setAnswered((a) => ({ ...a, next: true })));
    return () => {
      live = false;
    };
  }, [open, hasContext, contextId]);

  const loading = open && (!answered.recent || !answered.aroundNow || (hasContext && !answered.next));
  return { suggestions: hasContext ? suggestions : { ...suggestions, next: [] }, loading };
}
