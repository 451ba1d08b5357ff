// "/settings/data": export of any range and import from other trackers.
import { DataSettings } from "@front/settings/data/DataSettings";

export default function DataSettingsPage() {
  return <DataSettings />;
}
