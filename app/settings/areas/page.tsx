// "/settings/areas" (tab "areas"): life areas on or off, and the user's areas.
import { AreasSettings } from "@front/catalogue/areas/AreasSettings";

export default function AreasSettingsPage() {
  return <AreasSettings />;
}
