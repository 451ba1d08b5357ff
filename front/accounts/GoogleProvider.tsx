// Root provider for Google sign-in: holds the client id and, on the web, relays the answer of
// an authorization window back to the page that opened it.
import { createContext, useContext, useState, type ReactNode } from "react";
import { config } from "@front/core/config";
import { relayPopupCallback } from "./oauthPopup";

interface GoogleContextValue {
  clientId: string;
}

const GoogleContext = createContext<GoogleContextValue>({ clientId: "" });

export function GoogleProvider({ children }: { children: ReactNode }) {
  // Decided once, before the page renders, so a relaying window shows nothing of the app.
  const [relaying] = useState(() => {
    try {
      return relayPopupCallback();
    } catch (error) {
      console.warn("Google sign-in provider failed:", error);
      return false;
    }
  });
  if (relaying) return <p className="p-6 text-sm text-muted-foreground">Signing in…</p>;
  return <GoogleContext.Provider value={{ clientId: config.googleClientId }}>{children}</GoogleContext.Provider>;
}

export function useGoogleClientId(): string {
  return useContext(GoogleContext).clientId;
}
