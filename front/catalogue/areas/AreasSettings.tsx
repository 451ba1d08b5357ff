// "/settings/areas": the switch, and while areas are in use the area manager.
import { useAreas } from "@front/catalogue/cache/useAreas";
import { useAuth } from "@front/core/session/useAuth";
import { useIsOnline } from "@front/core/stores/ConnectivityState";
import { useUndoKeys } from "@front/ui/undo";
import { AreaManager } from "./AreaManager";
import { usesLifeAreas } from "./areaRules";
import { UseAreasCard } from "./UseAreasCard";

export function AreasSettings() {
  const { user } = useAuth();
  const online = useIsOnline();
  const accessor = useAreas();
  const used = usesLifeAreas(user);
  // Ctrl+Z takes back the deletion of an area.
  useUndoKeys();

  return (
    <div className="flex flex-col gap-6">
      <UseAreasCard />
      {used ? (
        accessor.loadingAreas && accessor.areas.length === 0 ? (
          <p role="status" className="text-sm text-muted-foreground">
            Loading areas...
          </p>
        ) : (
          <AreaManager accessor={accessor} online={online} />
        )
      ) : null}
    </div>
  );
}
