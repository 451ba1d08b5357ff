// The session as every screen reads it: the store's state with its operations.
import { createContext, useContext, useMemo, useSyncExternalStore } from "react";
import type { User } from "../api/types";
import type { AuthState, SessionStore, SignupInput } from "./SessionStore";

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

export const SessionContext = createContext<SessionStore | null>(null);

export function useAuth(): AuthContextValue {
  const store = useContext(SessionContext);
  if (!store) throw new Error("useAuth must be used within an AuthProvider");
  const state = useSyncExternalStore(store.subscribe, store.getState);
  return useMemo<AuthContextValue>(
    () => ({
      ...state,
      login: store.login,
      signup: store.signup,
      loginWithGoogle: store.loginWithGoogle,
      loginWithGoogleCode: store.loginWithGoogleCode,
      loginWithApple: store.loginWithApple,
      loginWithAppleCode: store.loginWithAppleCode,
      logout: store.logout,
      clearError: store.clearError,
      updateUser: store.updateUser,
    }),
    [state, store],
  );
}
