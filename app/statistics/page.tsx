import { OnlineOnly } from "@front/ui/OfflineNotice";
import { StatisticsOverview } from "@front/statistics/overview/StatisticsOverview";

export default function StatisticsPage() {
  return (
    <OnlineOnly feature="Statistics">
      <StatisticsOverview />
    </OnlineOnly>
  );
}
