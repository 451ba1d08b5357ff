// "/settings/activities" (tab "activities"): the user's activity tree.
import { ActivitiesSettings } from "@front/catalogue/tree/ActivitiesSettings";

export default function ActivitiesSettingsPage() {
  return <ActivitiesSettings />;
}
