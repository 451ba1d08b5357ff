// Settings of the user interface, read from build-time VITE_* variables with local defaults.
// An empty analytics key means no analytics at all; an empty captcha key means the local stand-in widget.
import { serviceAddress } from "./stores/ServiceAddress";

function env(name: string): string | undefined {
  const value = (import.meta.env as Record<string, unknown>)[name];
  return typeof value === "string" ? value : undefined;
}

function setting(name: string, fallback: string): string {
  const value = env(name);
  return value === undefined ? fallback : value.trim();
}

/** Origin of the desktop shell's own scheme. */
export const SHELL_ORIGIN = "orvella://localhost";

/** The running version, sent as X-Client-Version. */
export const CLIENT_VERSION = "2.1.0";

/** The product name shown in titles. */
export const PRODUCT_NAME = "Orvella";

/** Service address the desktop shell uses unless one is configured at build time. */
const SHELL_DEFAULT_API_URL = "http://127.0.0.1:8000/api/";

function ensureApiPath(url: string): string {
  return url.endsWith("/") ? url : `${url}/`;
}

/**
 * The default service base URL: the service address chosen on this device, then an explicit
 * build setting; inside the shell the local
 * service on 127.0.0.1:8000; on an http(s) page the page's own origin, which is the service
 * that serves the web build.
 */
export function defaultApiBaseURL(): string {
  const chosen = serviceAddress.get();
  if (chosen) return chosen;
  const configured = setting("VITE_API_BASE_URL", "");
  if (configured) return ensureApiPath(configured);
  if (typeof window !== "undefined") {
    const origin = window.location?.origin ?? "";
    if (/^https?:\/\//.test(origin)) return `${origin}/api/`;
  }
  return SHELL_DEFAULT_API_URL;
}

export const config = {
  get apiBaseURL(): string {
    return defaultApiBaseURL();
  },
  googleClientId: setting("VITE_GOOGLE_CLIENT_ID", "orvella-desktop.local"),
  googleAuthorizeURL: setting("VITE_GOOGLE_AUTHORIZE_URL", ""),
  appleClientId: setting("VITE_APPLE_CLIENT_ID", "orvella.signin.local"),
  appleAuthorizeURL: setting("VITE_APPLE_AUTHORIZE_URL", ""),
  captchaSiteKey: setting("VITE_CAPTCHA_SITE_KEY", ""),
  analyticsKey: setting("VITE_ANALYTICS_KEY", ""),
  analyticsHost: setting("VITE_ANALYTICS_HOST", ""),
  webAnalyticsId: setting("VITE_WEB_ANALYTICS_ID", ""),
  supportEmail: setting("VITE_SUPPORT_EMAIL", "support@orvella.local"),
  webSite: setting("VITE_WEB_SITE", ""),
  makerCredit: setting("VITE_MAKER_CREDIT", "Made by the Orvella team"),
  devUnlockCode: setting("VITE_DEV_UNLOCK_CODE", "2468"),
  localPresetURL: setting("VITE_LOCAL_PRESET_URL", "http://192.168.1.10:8000/api/"),
  flagImageURL: setting("VITE_FLAG_IMAGE_URL", ""),
};

/**
 * The authorization page of a provider: a configured address, or the service's development
 * stand-in next to the API ("/dev/oauth/<provider>/authorize").
 */
export function oauthAuthorizeURL(provider: "google" | "apple"): string {
  const configured = provider === "google" ? config.googleAuthorizeURL : config.appleAuthorizeURL;
  if (configured) return configured;
  const base = defaultApiBaseURL().replace(/\/api\/?$/, "");
  return `${base}/dev/oauth/${provider}/authorize`;
}

/** The public web site: a configured address, else the service's own origin. */
export function webSiteURL(): string {
  if (config.webSite) return config.webSite.replace(/\/$/, "");
  return defaultApiBaseURL().replace(/\/api\/?$/, "");
}
