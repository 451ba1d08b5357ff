// A mail link opened in the browser verifies the account elsewhere; the profile asks the service
// again when it is shown and whenever the window comes back, instead of waiting for a new sign-in.
import { useEffect } from "react";
import { dataCache } from "@front/core/cache/DataCache";
import type { User } from "@front/core/api/types";

export function useFreshVerification(verified: boolean, online: boolean, onUser: (user: User) => void): void {
  useEffect(() => {
    if (verified || !online) return;
    let live = true;
    const check = () => {
      if (document.visibilityState === "hidden") return;
      dataCache.read("getProfile", []).then(
        (user) => {
          if (live && user.is_email_verified) onUser(user);
        },
        () => {
          // Offline or signed out meanwhile: the next focus asks again.
        },
      );
    };
    check();
    window.addEventListener("focus", check);
    document.addEventListener("visibilitychange", check);
    return () => {
      live = false;
      window.removeEventListener("focus", check);
      document.removeEventListener("visibilitychange", check);
    };
    // onUser is a fresh closure each render; the checks depend only on the state.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [verified, online]);
}
