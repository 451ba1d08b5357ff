import { OnlineOnly } from "@front/ui/OfflineNotice";
import { HistoryPage } from "@front/statistics/history/HistoryPage";

export default function Page() {
  return (
    <OnlineOnly feature="History">
      <HistoryPage />
    </OnlineOnly>
  );
}
