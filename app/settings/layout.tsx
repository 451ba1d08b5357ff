// Wraps every page below "/settings" (not the index) in the settings frame.
import { Outlet, useLocation } from "react-router";
import { entryForPath } from "@front/settings/entries";
import { SettingsFrame } from "@front/settings/SettingsFrame";

export default function SettingsLayout() {
  const { pathname } = useLocation();
  const entry = entryForPath(pathname.replace(/\/+$/, ""));
  if (!entry) return <Outlet />;
  return (
    <SettingsFrame activeId={entry.id}>
      <Outlet />
    </SettingsFrame>
  );
}
