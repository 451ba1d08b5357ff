import { OnlineOnly } from "@front/ui/OfflineNotice";
import { DailyView } from "@front/statistics/goalViews/DailyView";

export default function DailyViewPage() {
  return (
    <OnlineOnly feature="The daily view">
      <DailyView />
    </OnlineOnly>
  );
}
