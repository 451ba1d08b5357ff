// Keeps the session's tokens and the cached profile in local storage so the app opens signed in.
import { useSyncExternalStore } from "react";
import type { SocialAccount, User } from "../api/types";
import { Listeners, safeGet, storageOrNull } from "./storage";

export const ACCESS_TOKEN_KEY = "access_token";
export const REFRESH_TOKEN_KEY = "refresh_token";
export const USER_KEY = "user_data";
/** The profile's zone when a cached record has none, as the service gives a new account. */
export const DEFAULT_TIMEZONE = "UTC";
export const SOCIAL_ACCOUNT_KEY = "social_account";
const SESSION_KEYS = [ACCESS_TOKEN_KEY, REFRESH_TOKEN_KEY, USER_KEY, SOCIAL_ACCOUNT_KEY];

export interface TokenPayload {
  exp?: number;
  [key: string]: unknown;
}

function base64UrlDecode(segment: string): string {
  if (!/^[A-Za-z0-9_-]*={0,2}$/.test(segment)) throw new Error("Malformed token");
  let base64 = segment.replace(/-/g, "+").replace(/_/g, "/").replace(/=+$/, "");
  if (base64.length % 4 === 1) throw new Error("Malformed token");
  while (base64.length % 4 !== 0) base64 += "=";
  const binary = atob(base64);
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
}

export class TokenStore {
  private listeners = new Listeners();
  subscribe = this.listeners.subscribe;

  /** Stores both tokens; a storage failure is raised to the caller. */
  setTokens(access: string, refresh: string): void {
    const storage = storageOrNull();
    if (!storage) throw new Error("Local storage is not available");
    storage.setItem(ACCESS_TOKEN_KEY, access);
    storage.setItem(REFRESH_TOKEN_KEY, refresh);
    this.listeners.notify();
  }

  getAccessToken(): string | null {
    return safeGet(ACCESS_TOKEN_KEY);
  }

  getRefreshToken(): string | null {
    return safeGet(REFRESH_TOKEN_KEY);
  }

  /** Removes the whole stored session, also when some keys are already absent. */
  clearTokens(): void {
    const storage = storageOrNull();
    for (const key of SESSION_KEYS) {
      try {
        storage?.removeItem(key);
      } catch {
        // A key that cannot be removed cannot be read either.
      }
    }
    this.listeners.notify();
  }

  /** The payload of a JSON web token; raises on a malformed token. Never verified here. */
  decodeToken(token: string): TokenPayload {
    const parts = token.split(".");
    if (parts.length !== 3) throw new Error("Malformed token");
    const payload: unknown = JSON.parse(base64UrlDecode(parts[1]));
    if (payload === null || typeof payload !== "object" || Array.isArray(payload)) {
      throw new Error("Malformed token");
    }
    return payload as TokenPayload;
  }

  /** True when the token's expiry has passed or the token cannot be decoded. */
  isTokenExpired(token: string): boolean {
    try {
      const { exp } = this.decodeToken(token);
      if (typeof exp !== "number" || !Number.isFinite(exp)) return true;
      return exp * 1000 < Date.now();
    } catch {
      return true;
    }
  }

  /** Stores the profile; a storage failure is raised to the caller. */
  setUser(user: User): void {
    const storage = storageOrNull();
    if (!storage) throw new Error("Local storage is not available");
    storage.setItem(USER_KEY, JSON.stringify(user));
    this.listeners.notify();
  }

  /**
   * The cached profile; corrupt JSON raises so start-up can report it. A record written by an
   * older version may lack fields: each missing one takes its default rather than breaking a screen.
   */
  getUser(): User | null {
    const raw = safeGet(USER_KEY);
    if (raw === null) return null;
    const parsed: unknown = JSON.parse(raw);
    if (parsed === null || typeof parsed !== "object" || Array.isArray(parsed))
      throw new Error("Stored user is not a record");
    const user = parsed as Partial<User>;
    return {
      ...user,
      id: user.id as number,
      email: typeof user.email === "string" ? user.email : "",
      timezone: typeof user.timezone === "string" && user.timezone ? user.timezone : DEFAULT_TIMEZONE,
    };
  }

  setSocialAccount(account: SocialAccount): void {
    const storage = storageOrNull();
    if (!storage) throw new Error("Local storage is not available");
    storage.setItem(SOCIAL_ACCOUNT_KEY, JSON.stringify(account));
    this.listeners.notify();
  }

  getSocialAccount(): SocialAccount | null {
    const raw = safeGet(SOCIAL_ACCOUNT_KEY);
    return raw === null ? null : (JSON.parse(raw) as SocialAccount);
  }

  /** The cached user's id, or null when absent or unreadable. */
  getUserId(): number | null {
    try {
      const user = this.getUser();
      return typeof user?.id === "number" ? user.id : null;
    } catch {
      return null;
    }
  }
}

export const tokenStore = new TokenStore();

/** The stored access token, re-read whenever the store changes. */
export function useAccessToken(): string | null {
  return useSyncExternalStore(tokenStore.subscribe, () => tokenStore.getAccessToken());
}
