import { OnlineOnly } from "@front/ui/OfflineNotice";
import { WeeklyView } from "@front/statistics/goalViews/WeeklyView";

export default function WeeklyViewPage() {
  return (
    <OnlineOnly feature="The weekly view">
      <WeeklyView />
    </OnlineOnly>
  );
}
