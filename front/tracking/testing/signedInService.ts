// A signed-in session and a stand-in service for tests of the tracking provider and the screens on
// it: reads are answered at once from `current`, every other request waits until the test answers.
import { vi } from "vitest";
import type { TimeEntry } from "@front/core/api/types";
import { dataCache } from "@front/core/cache/DataCache";
import { offlineJournal } from "@front/core/offline/OfflineJournal";

export const USER = { id: 7, email: "a@b.c", timezone: "UTC" };

export interface Deferred {
  resolve(body: unknown, status?: number): void;
}

export interface StandInService {
  /** What "time-tracking/current/" and the offline sync answer. */
  current: TimeEntry | null;
  /** Paths after "/api/", in the order they were requested. */
  requests: string[];
  /** Requests waiting for an answer, by path. */
  pending: Record<string, Deferred[]>;
}

function jwt(exp: number): string {
  const part = (o: object) => btoa(JSON.stringify(o)).replace(/=+$/, "");
  return `${part({ alg: "HS256" })}.${part({ exp })}.sig`;
}

const respond = (body: unknown, status = 200) =>
  new Response(body === undefined ? null : JSON.stringify(body), { status });

/** Stores a live session for `USER`, empties the local data and puts the stand-in in place of fetch. */
export async function signedInService(): Promise<StandInService> {
  const service: StandInService = { current: null, requests: [], pending: {} };
  localStorage.setItem("access_token", jwt(Date.now() / 1000 + 3600));
  localStorage.setItem("refresh_token", "r");
  localStorage.setItem("user_data", JSON.stringify(USER));
  await offlineJournal.clearSegments();
  await offlineJournal.clearMeta();
  dataCache.clearCache();
  vi.stubGlobal(
    "WebSocket",
    class {
      readyState = 0;
      close() {}
      send() {}
    },
  );
  vi.stubGlobal(
    "fetch",
    vi.fn((url: string) => {
      const path = String(url).replace(/^.*\/api\//, "");
      service.requests.push(path);
      if (path === "auth/profile/") return Promise.resolve(respond({ user: USER }));
      if (path === "time-tracking/current/") return Promise.resolve(respond(service.current));
      if (path === "time-tracking/sync-offline/")
        return Promise.resolve(respond({ applied: [], current_entry: service.current }));
      return new Promise<Response>((resolve) => {
        (service.pending[path] ??= []).push({ resolve: (body, status = 200) => resolve(respond(body, status)) });
      });
    }),
  );
  return service;
}
