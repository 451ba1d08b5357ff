import { OnlineOnly } from "@front/core/offline/OfflineNotice";
import { PlaceholderPage } from "@front/ui/PlaceholderPage";

export default function Page() {
  return (
    <OnlineOnly feature="The weekly view">
      <PlaceholderPage title="Weekly" />
    </OnlineOnly>
  );
}
