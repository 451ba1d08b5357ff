// Says a start, a switch and a stop once, politely, whichever view or device caused it; nothing
// about the seconds that follow.
import { useEffect, useRef } from "react";
import type { TimeEntry } from "@front/core/api/types";
import { announce, mountAnnouncer } from "@front/ui/announcer";

type Running = { id: number; name: string } | null;

/** What to say when the running activity goes from `before` to `after`; null for nothing. */
export function trackingAnnouncement(before: Running, after: Running): string | null {
  if (before?.id === after?.id) return null;
  if (!before) return `Started ${after!.name}`;
  if (!after) return `Stopped ${before.name}`;
  return `Switched from ${before.name} to ${after.name}`;
}

export function useTrackingAnnouncements(entry: TimeEntry | null, loading: boolean): void {
  // Undefined until the running entry has first loaded: what runs at the start is not news.
  const last = useRef<Running | undefined>(undefined);
  useEffect(() => {
    mountAnnouncer();
  }, []);
  const now: Running = entry ? { id: entry.activity_id, name: entry.activity_name } : null;
  useEffect(() => {
    if (loading) return;
    const before = last.current;
    last.current = now;
    if (before === undefined) return;
    const text = trackingAnnouncement(before, now);
    if (text) announce(text);
    // Only a change of the running activity is news; its entry's other fields change on every read.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [now?.id, loading]);
}
