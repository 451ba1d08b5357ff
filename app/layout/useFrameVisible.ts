import { useAuth } from "@front/core/session/useAuth";
import { useRootFullscreen } from "./useRootFullscreen";

/** The sidebar and the page indent show for a signed-in user, outside sign-in calls and fullscreen. */
export function useFrameVisible(): boolean {
  const { isAuthenticated, user, isLoading } = useAuth();
  const fullscreen = useRootFullscreen();
  return isAuthenticated && user !== null && !isLoading && !fullscreen;
}
