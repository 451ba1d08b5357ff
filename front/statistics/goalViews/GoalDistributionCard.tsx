// The planned-time card: donut of goals with the free slice, then scheduled, free and total rows.
import { useMemo } from "react";
import type { Activity, Area } from "@front/core/api/types";
import { formatGoalDuration } from "@front/statistics/periods";
import { Donut, type DonutSlice } from "../charts/Donut";
import { goalDistribution, type GoalField } from "./goalViewRules";

export function GoalDistributionCard({
  title,
  subtitle,
  activities,
  areas,
  field,
  periodMinutes,
  totalLabel,
  totalValue,
}: {
  title: string;
  subtitle: string;
  activities: readonly Activity[];
  areas: readonly Area[];
  field: GoalField;
  periodMinutes: number;
  totalLabel: string;
  totalValue: string;
}) {
  const distribution = useMemo(
    () => goalDistribution(activities, field, areas, periodMinutes),
    [activities, field, areas, periodMinutes],
  );
  const slices = useMemo<DonutSlice[]>(() => distribution.slices, [distribution]);
  const rows: [string, string, string][] = [
    ["Scheduled Time", formatGoalDuration(distribution.scheduled), "scheduled-time"],
    ["Free Time", formatGoalDuration(distribution.free), "free-time"],
    [totalLabel, totalValue, "total-time"],
  ];
  return (
    <section aria-labelledby="distribution-title" className="rounded-lg border border-border bg-card p-4">
      <h2 id="distribution-title" className="text-lg font-semibold">
        {title}
      </h2>
      <p className="text-sm text-muted-foreground">{subtitle}</p>
      <Donut
        slices={slices}
        height={320}
        outerRadius={100}
        innerRadius={60}
        label={title}
        describe={(slice) => formatGoalDuration(slice.value)}
      />
      <dl className="mt-2 divide-y divide-border text-sm">
        {rows.map(([label, value, testId]) => (
          <div key={testId} className="flex justify-between py-2">
            <dt className="text-muted-foreground">{label}</dt>
            <dd data-testid={testId} className="font-semibold tabular-nums">
              {value}
            </dd>
          </div>
        ))}
      </dl>
    </section>
  );
}
