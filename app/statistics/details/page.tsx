import { StatisticsDetails } from "@front/statistics/details/StatisticsDetails";

// The details page has no offline notice: its request simply fails while offline.
export default function StatisticsDetailsPage() {
  return <StatisticsDetails />;
}
