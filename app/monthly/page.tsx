import { OnlineOnly } from "@front/ui/OfflineNotice";
import { MonthlyView } from "@front/statistics/goalViews/MonthlyView";

export default function MonthlyViewPage() {
  return (
    <OnlineOnly feature="The monthly view">
      <MonthlyView />
    </OnlineOnly>
  );
}
