// The session every screen reads: restores the signed-in user at start-up (also offline), runs
// the sign-in family and sign-out, and follows the client's session-expired event. Plain state
// and methods; AuthProvider creates one and useAuth reads it.
import { apiClient, SESSION_EXPIRED_EVENT, type ApiClient } from "../api/ApiClient";
import { userFacingMessage } from "../api/messages";
import type { AuthResponse, SocialAccount, TokenPair, User } from "../api/types";
import { dataCache } from "../cache/DataCache";
import { Listeners } from "../stores/storage";
import { tokenStore, type TokenStore } from "../stores/TokenStore";
import { deviceTimeZone } from "../time/deviceTimeZone";
import { forgetAnalyticsIdentity } from "./analytics";

export interface SignupInput {
  email: string;
  password: string;
  password_confirm: string;
  turnstile_token: string;
  timezone?: string;
}

export interface AuthState {
  user: User | null;
  tokens: TokenPair | null;
  socialAccount: SocialAccount | null;
  isAuthenticated: boolean;
  isInitializing: boolean;
  isLoading: boolean;
  error: string | null;
}

const SIGNED_OUT: AuthState = {
  user: null,
  tokens: null,
  socialAccount: null,
  isAuthenticated: false,
  isInitializing: false,
  isLoading: false,
  error: null,
};

/** Loads "/signin" as a full page load; replaceable in tests. */
export const authNavigation = {
  loadSignIn: () => window.location.assign("/signin"),
};

export interface SessionStoreDeps {
  api?: ApiClient;
  tokens?: TokenStore;
  cache?: { clearCache(): void; hydrateFromCache(): Promise<unknown>; startCatalogue?(): void };
  forgetAnalytics?: () => void;
  timeZone?: () => string;
  deviceIsOffline?: () => boolean;
  loadSignIn?: () => void;
  target?: EventTarget;
}

export class SessionStore {
  private state: AuthState = { ...SIGNED_OUT, isInitializing: true };
  private readonly listeners = new Listeners();
  private started = false;
  private readonly api: ApiClient;
  private readonly tokens: TokenStore;
  private readonly cache: NonNullable<SessionStoreDeps["cache"]>;
  private readonly forgetAnalytics: () => void;
  private readonly timeZone: () => string;
  private readonly deviceIsOffline: () => boolean;
  private readonly loadSignIn: () => void;
  private readonly target: EventTarget;

  constructor(deps: SessionStoreDeps = {}) {
    this.api = deps.api ?? apiClient;
    this.tokens = deps.tokens ?? tokenStore;
    this.cache = deps.cache ?? dataCache;
    this.forgetAnalytics = deps.forgetAnalytics ?? forgetAnalyticsIdentity;
    this.timeZone = deps.timeZone ?? deviceTimeZone;
    this.deviceIsOffline =
      deps.deviceIsOffline ?? (() => typeof navigator !== "undefined" && navigator.onLine === false);
    this.loadSignIn = deps.loadSignIn ?? (() => authNavigation.loadSignIn());
    this.target = deps.target ?? window;
  }

  subscribe = this.listeners.subscribe;
  getState = (): AuthState => this.state;

  private update(change: (s: AuthState) => AuthState): void {
    const next = change(this.state);
    if (next === this.state) return;
    this.state = next;
    this.listeners.notify();
  }

  /** Follows the client's session-expired event until the returned function is called. */
  followExpiry(): () => void {
    const onExpired = () => {
      this.cache.clearCache();
      this.update(() => ({ ...SIGNED_OUT }));
      this.loadSignIn();
    };
    this.target.addEventListener(SESSION_EXPIRED_EVENT, onExpired);
    return () => this.target.removeEventListener(SESSION_EXPIRED_EVENT, onExpired);
  }

  private async signIn(call: () => Promise<AuthResponse>, fallback: string, social: boolean): Promise<void> {
    this.update((s) => ({ ...s, isLoading: true, error: null }));
    try {
      const answer = await call();
      this.tokens.setTokens(answer.tokens.access, answer.tokens.refresh);
      this.tokens.setUser(answer.user);
      const socialAccount = social && answer.social_account ? answer.social_account : null;
      if (socialAccount) this.tokens.setSocialAccount(socialAccount);
      this.update((s) => ({
        ...s,
        user: answer.user,
        tokens: { access: answer.tokens.access, refresh: answer.tokens.refresh },
        socialAccount,
        isAuthenticated: true,
        isLoading: false,
        error: null,
      }));
    } catch (error) {
      const message = userFacingMessage(error) ?? fallback;
      this.update((s) => ({ ...s, isLoading: false, error: message }));
      throw error;
    }
  }

  login = (email: string, password: string): Promise<void> =>
    this.signIn(() => this.api.login(email, password), "Login failed", false);

  signup = (input: SignupInput): Promise<void> =>
    this.signIn(
      () => this.api.signup({ ...input, timezone: input.timezone ?? this.timeZone() }),
      "Signup failed",
      false,
    );

  loginWithGoogle = (idToken: string): Promise<void> =>
    this.signIn(() => this.api.googleLogin(idToken, this.timeZone()), "Google login failed", true);

  loginWithGoogleCode = (code: string, redirectUri: string, codeVerifier?: string): Promise<void> =>
    this.signIn(
      () => this.api.googleLoginWithCode(code, redirectUri, this.timeZone(), codeVerifier),
      "Google login failed",
      true,
    );

  loginWithApple = (identityToken: string, firstName: string, lastName: string): Promise<void> =>
    this.signIn(
      () => this.api.appleLogin(identityToken, firstName, lastName, this.timeZone()),
      "Apple login failed",
      true,
    );

  loginWithAppleCode = (code: string, redirectUri: string, clientId: string): Promise<void> =>
    this.signIn(
      () => this.api.appleLoginWithCode(code, redirectUri, clientId, this.timeZone()),
      "Apple login failed",
      true,
    );

  logout = async (): Promise<void> => {
    try {
      await this.api.logout();
    } catch (error) {
      console.error("Logout error:", error);
    }
    this.tokens.clearTokens();
    this.cache.clearCache();
    this.forgetAnalytics();
    this.update(() => ({ ...SIGNED_OUT }));
  };

  clearError = (): void => this.update((s) => ({ ...s, error: null }));

  updateUser = (user: User): void => {
    this.tokens.setUser(user);
    this.update((s) => ({ ...s, user }));
  };

  /** Start-up, once: restore the stored session, refreshing an expired token when the network allows. */
  async start(): Promise<void> {
    if (this.started) return;
    this.started = true;
    const tokens = this.tokens;
    const signInFromStore = (access: string, refresh: string, user: User, social: SocialAccount | null) => {
      this.update((s) => ({ ...s, user, tokens: { access, refresh }, socialAccount: social, isAuthenticated: true }));
      void this.cache.hydrateFromCache();
    };
    const refreshProfile = async (): Promise<void> => {
      try {
        const user = await this.api.getProfile();
        tokens.setUser(user);
        this.update((s) => (s.isAuthenticated || s.isInitializing ? { ...s, user } : s));
      } catch (error) {
        console.error("Failed to refresh profile:", error);
      }
    };

    try {
      const access = tokens.getAccessToken();
      const refresh = tokens.getRefreshToken();
      const user = tokens.getUser();
      const social = tokens.getSocialAccount();

      if (access && user && !tokens.isTokenExpired(access)) {
        // The board's reads go out with the profile's; a stale token fails them all alike into the
        // client's one refresh, or its one sign-out.
        this.cache.startCatalogue?.();
        signInFromStore(access, refresh ?? "", user, social);
        this.update((s) => ({ ...s, isInitializing: false }));
        await refreshProfile();
        return;
      }

      if (access && refresh && user) {
        if (this.deviceIsOffline()) {
          signInFromStore(access, refresh, user, social);
          return;
        }
        const refreshed = await this.api.refreshToken();
        if (refreshed) {
          this.cache.startCatalogue?.();
          await refreshProfile();
          const freshUser = tokens.getUser() ?? user;
          signInFromStore(tokens.getAccessToken() ?? access, tokens.getRefreshToken() ?? refresh, freshUser, social);
          return;
        }
        if (this.deviceIsOffline()) {
          signInFromStore(access, refresh, user, social);
          return;
        }
        tokens.clearTokens();
        return;
      }

      tokens.clearTokens();
    } catch (error) {
      console.error("Auth initialization error:", error);
    } finally {
      this.update((s) => ({ ...s, isInitializing: false }));
    }
  }
}
