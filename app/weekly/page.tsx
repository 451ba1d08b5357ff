import { OnlineOnly } from "@front/core/offline/OfflineNotice";
import { WeeklyView } from "@front/statistics/goalViews/WeeklyView";

export default function WeeklyViewPage() {
  return (
    <OnlineOnly feature="The weekly view">
      <WeeklyView />
    </OnlineOnly>
  );
}
