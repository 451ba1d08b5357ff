// The session state every screen reads: restores the signed-in user at start-up (also offline),
// runs the sign-in family and sign-out, and follows the client's session-expired event.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { apiClient, SESSION_EXPIRED_EVENT } from "@front/core/api/ApiClient";
import { userFacingMessage } from "@front/core/api/messages";
import type { AuthResponse, SocialAccount, TokenPair, User } from "@front/core/api/types";
import { dataCache } from "@front/core/cache/DataCache";
import { tokenStore } from "@front/core/stores/TokenStore";
import { deviceTimeZone } from "@front/core/time/deviceTimeZone";
import { forgetAnalyticsIdentity } from "@front/core/session/analytics";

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

export interface AuthContextValue extends AuthState {
  login(email: string, password: string): Promise<void>;
  signup(input: SignupInput): Promise<void>;
  loginWithGoogle(idToken: string): Promise<void>;
  /** `codeVerifier`: the PKCE verifier when the authorization request carried a challenge. */
  loginWithGoogleCode(code: string, redirectUri: string, codeVerifier?: string): Promise<void>;
  loginWithApple(identityToken: string, firstName: string, lastName: string): Promise<void>;
  loginWithAppleCode(code: string, redirectUri: string, clientId: string): Promise<void>;
  logout(): Promise<void>;
  clearError(): void;
  updateUser(user: User): void;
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

const AuthContext = createContext<AuthContextValue | null>(null);

/** Loads "/signin" as a full page load; replaceable in tests. */
export const authNavigation = {
  loadSignIn: () => window.location.assign("/signin"),
};

function deviceIsOffline(): boolean {
  return typeof navigator !== "undefined" && navigator.onLine === false;
}

export function AuthProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<AuthState>({ ...SIGNED_OUT, isInitializing: true });
  const started = useRef(false);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void initialize(setState);
  }, []);

  useEffect(() => {
    const onExpired = () => {
      dataCache.clearCache();
      setState({ ...SIGNED_OUT });
      authNavigation.loadSignIn();
    };
    window.addEventListener(SESSION_EXPIRED_EVENT, onExpired);
    return () => window.removeEventListener(SESSION_EXPIRED_EVENT, onExpired);
  }, []);

  const signIn = useCallback(
    async (call: () => Promise<AuthResponse>, fallback: string, social: boolean): Promise<void> => {
      setState((s) => ({ ...s, isLoading: true, error: null }));
      try {
        const answer = await call();
        tokenStore.setTokens(answer.tokens.access, answer.tokens.refresh);
        tokenStore.setUser(answer.user);
        const socialAccount = social && answer.social_account ? answer.social_account : null;
        if (socialAccount) tokenStore.setSocialAccount(socialAccount);
        setState((s) => ({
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
        setState((s) => ({ ...s, isLoading: false, error: message }));
        throw error;
      }
    },
    [],
  );

  const value = useMemo<AuthContextValue>(
    () => ({
      ...state,
      login: (email, password) => signIn(() => apiClient.login(email, password), "Login failed", false),
      signup: (input) =>
        signIn(
          () => apiClient.signup({ ...input, timezone: input.timezone ?? deviceTimeZone() }),
          "Signup failed",
          false,
        ),
      loginWithGoogle: (idToken) =>
        signIn(() => apiClient.googleLogin(idToken, deviceTimeZone()), "Google login failed", true),
      loginWithGoogleCode: (code, redirectUri, codeVerifier) =>
        signIn(
          () => apiClient.googleLoginWithCode(code, redirectUri, deviceTimeZone(), codeVerifier),
          "Google login failed",
          true,
        ),
      loginWithApple: (identityToken, firstName, lastName) =>
        signIn(
          () => apiClient.appleLogin(identityToken, firstName, lastName, deviceTimeZone()),
          "Apple login failed",
          true,
        ),
      loginWithAppleCode: (code, redirectUri, clientId) =>
        signIn(
          () => apiClient.appleLoginWithCode(code, redirectUri, clientId, deviceTimeZone()),
          "Apple login failed",
          true,
        ),
      logout: async () => {
        try {
          await apiClient.logout();
        } catch (error) {
          console.error("Logout error:", error);
        }
        tokenStore.clearTokens();
        dataCache.clearCache();
        forgetAnalyticsIdentity();
        setState({ ...SIGNED_OUT });
      },
      clearError: () => setState((s) => ({ ...s, error: null })),
      updateUser: (user) => {
        tokenStore.setUser(user);
        setState((s) => ({ ...s, user }));
      },
    }),
    [state, signIn],
  );

  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthContextValue {
  const context = useContext(AuthContext);
  if (!context) throw new Error("useAuth must be used within an AuthProvider");
  return context;
}

type SetState = (update: (s: AuthState) => AuthState) => void;

/** Start-up: restore the stored session, refreshing an expired token when the network allows. */
async function initialize(setState: SetState): Promise<void> {
  const signInFromStore = (access: string, refresh: string, user: User, social: SocialAccount | null) => {
    setState((s) => ({
      ...s,
      user,
      tokens: { access, refresh },
      socialAccount: social,
      isAuthenticated: true,
    }));
    void dataCache.hydrateFromCache();
  };
  const refreshProfile = async (): Promise<void> => {
    try {
      const user = await apiClient.getProfile();
      tokenStore.setUser(user);
      setState((s) => (s.isAuthenticated || s.isInitializing ? { ...s, user } : s));
    } catch (error) {
      console.error("Failed to refresh profile:", error);
    }
  };

  try {
    const access = tokenStore.getAccessToken();
    const refresh = tokenStore.getRefreshToken();
    const user = tokenStore.getUser();
    const social = tokenStore.getSocialAccount();

    if (access && user && !tokenStore.isTokenExpired(access)) {
      signInFromStore(access, refresh ?? "", user, social);
      setState((s) => ({ ...s, isInitializing: false }));
      await refreshProfile();
      return;
    }

    if (access && refresh && user) {
      if (deviceIsOffline()) {
        signInFromStore(access, refresh, user, social);
        return;
      }
      const refreshed = await apiClient.refreshToken();
      if (refreshed) {
        await refreshProfile();
        const freshUser = tokenStore.getUser() ?? user;
        signInFromStore(
          tokenStore.getAccessToken() ?? access,
          tokenStore.getRefreshToken() ?? refresh,
          freshUser,
          social,
        );
        return;
      }
      if (deviceIsOffline()) {
        signInFromStore(access, refresh, user, social);
        return;
      }
      tokenStore.clearTokens();
      return;
    }

    tokenStore.clearTokens();
  } catch (error) {
    console.error("Auth initialization error:", error);
  } finally {
    setState((s) => ({ ...s, isInitializing: false }));
  }
}
