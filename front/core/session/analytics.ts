// Product-analytics identity: nothing at all happens while no analytics key is configured.
import { apiClient } from "../api/ApiClient";
import type { PosthogIdentity, User } from "../api/types";
import { config } from "../config";
import { storageOrNull } from "../stores/storage";

export const IDENTITY_KEY_PREFIX = "posthog_identity_";

export interface AnalyticsSink {
  identify(distinctId: string, properties: Record<string, unknown>): void;
  reset(): void;
  capture(event: string, properties: Record<string, unknown>): void;
}

/** Sends events to the configured analytics host; set up only when a project key exists. */
class HttpAnalyticsSink implements AnalyticsSink {
  private distinctId: string | null = null;

  constructor(
    private readonly key: string,
    private readonly host: string,
  ) {}

  private send(event: string, properties: Record<string, unknown>): void {
    if (!this.host) return;
    const body = JSON.stringify({
      api_key: this.key,
      event,
      distinct_id: this.distinctId ?? "anonymous",
      properties: { ...properties, app_platform: appPlatform(), app_channel: "download" },
    });
    void fetch(`${this.host.replace(/\/$/, "")}/capture/`, { method: "POST", body, keepalive: true }).catch(
      () => undefined,
    );
  }

  identify(distinctId: string, properties: Record<string, unknown>): void {
    this.distinctId = distinctId;
    this.send("$identify", properties);
  }

  reset(): void {
    this.distinctId = null;
  }

  capture(event: string, properties: Record<string, unknown>): void {
    if (this.distinctId) this.send(event, properties);
  }
}

let sink: AnalyticsSink | null = null;

/** The analytics client, or null when no project key is configured. */
export function analytics(): AnalyticsSink | null {
  if (!config.analyticsKey) return null;
  sink ??= new HttpAnalyticsSink(config.analyticsKey, config.analyticsHost);
  return sink;
}

/** Platform named in every analytics event. */
export function appPlatform(agent = typeof navigator !== "undefined" ? navigator.userAgent : ""): string {
  const lower = agent.toLowerCase();
  if (lower.includes("win")) return "windows";
  if (lower.includes("mac")) return "macos";
  if (lower.includes("linux") && !lower.includes("android")) return "linux";
  return "web";
}

/** Identifies the signed-in user by e-mail with the service's identity hash when one is known. */
export async function identifyUser(user: User, client = apiClient): Promise<void> {
  const sink = analytics();
  if (!sink || !user.email) return;
  const storage = storageOrNull();
  const key = IDENTITY_KEY_PREFIX + user.email;
  let identity: PosthogIdentity | null = null;
  try {
    const cached = storage?.getItem(key);
    if (cached) identity = JSON.parse(cached) as PosthogIdentity;
  } catch {
    identity = null;
  }
  if (!identity) {
    try {
      identity = await client.posthogIdentity();
      storage?.setItem(key, JSON.stringify(identity));
    } catch (error) {
      console.warn("Analytics identity unavailable:", error);
    }
  }
  sink.identify(user.email, identity?.hash ? { identity_hash: identity.hash } : {});
}

/** Forgets every stored identity and resets the analytics identity. */
export function forgetAnalyticsIdentity(): void {
  const storage = storageOrNull();
  try {
    if (storage) {
      const keys: string[] = [];
      for (let i = 0; i < storage.length; i++) {
        const key = storage.key(i);
        if (key?.startsWith(IDENTITY_KEY_PREFIX)) keys.push(key);
      }
      keys.forEach((key) => storage.removeItem(key));
    }
  } catch {
    // Stored identities are only a cache of the service's answer.
  }
  sink?.reset();
}
