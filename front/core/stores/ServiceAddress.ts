// The service this device signs in to when the person chose one, kept in local storage.
import { useSyncExternalStore } from "react";
import { Listeners, safeGet, safeRemove, safeSet } from "./storage";

export const SERVICE_ADDRESS_KEY = "service-address";

/** What the person must type to use a plain-http service on another machine. */
export const PLAIN_HTTP_CONFIRMATION = "send my password unencrypted";

export type ParsedServiceAddress =
  { ok: true; url: string; host: string; plainRemote: boolean } | { ok: false; error: string };

function isLoopbackHost(hostname: string): boolean {
  return hostname === "localhost" || hostname === "[::1]" || /^127(\.\d{1,3}){3}$/.test(hostname);
}

/**
 * Reads a typed service address into the API base URL ("…/api/"). A plain http:// address of
 * a host other than this machine is allowed only with an explicit confirmation (`plainRemote`).
 */
export function parseServiceAddress(text: string): ParsedServiceAddress {
  const value = text.trim();
  if (!value) return { ok: false, error: "Enter the service's address." };
  if (!/^https?:\/\//i.test(value)) return { ok: false, error: "Start the address with https:// or http://." };
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    return { ok: false, error: "This is not a valid address." };
  }
  if (url.username || url.password || url.search || url.hash) {
    return { ok: false, error: "The address must not hold a user name, a query or a fragment." };
  }
  let path = url.pathname.replace(/\/+$/, "");
  if (!path.endsWith("/api")) path += "/api";
  const base = `${url.protocol}//${url.host}${path}/`;
  return {
    ok: true,
    url: base,
    host: url.host,
    plainRemote: url.protocol === "http:" && !isLoopbackHost(url.hostname),
  };
}

/** True when the API base URL is a service on this machine. */
export function isThisMachine(apiBaseURL: string): boolean {
  try {
    return isLoopbackHost(new URL(apiBaseURL).hostname);
  } catch {
    return false;
  }
}

export class ServiceAddress {
  private listeners = new Listeners();
  subscribe = this.listeners.subscribe;

  /** The chosen API base URL, or null when the device uses the default service. */
  get = (): string | null => {
    const stored = (safeGet(SERVICE_ADDRESS_KEY) ?? "").trim();
    if (!stored) return null;
    const parsed = parseServiceAddress(stored);
    return parsed.ok ? parsed.url : null;
  };

  set(url: string): void {
    safeSet(SERVICE_ADDRESS_KEY, url);
    this.listeners.notify();
  }

  clear(): void {
    safeRemove(SERVICE_ADDRESS_KEY);
    this.listeners.notify();
  }
}

export const serviceAddress = new ServiceAddress();

export function useServiceAddress(): string | null {
  return useSyncExternalStore(serviceAddress.subscribe, serviceAddress.get);
}
