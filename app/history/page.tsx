import { OnlineOnly } from "@front/core/offline/OfflineNotice";
import { HistoryPage } from "@front/statistics/history/HistoryPage";

export default function Page() {
  return (
    <OnlineOnly feature="History">
      <HistoryPage />
    </OnlineOnly>
  );
}
