// The frame the three goal views share: title, date bar, then loading, error, empty or the two cards.
import type { ReactNode } from "react";
import { Link } from "react-router";
import { CalendarDays, ChevronLeft, ChevronRight } from "lucide-react";
import type { Activity } from "@front/core/api/types";
import { useAreas } from "@front/catalogue/cache/useAreas";
import { Button } from "@front/ui/button";
import { PageFrame } from "@front/ui/PageFrame";
import { PageTitle } from "@front/ui/PageTitle";
import { GoalActivityList } from "./GoalActivityList";
import { GoalDistributionCard } from "./GoalDistributionCard";
import type { GoalField } from "./goalViewRules";

export interface DateBarProps {
  currentLabel: string;
  currentDisabled: boolean;
  onCurrent(): void;
  unit: string;
  onPrevious(): void;
  onNext(): void;
  title: string;
  subtitle: string;
}

export function DateBar({
  currentLabel,
  currentDisabled,
  onCurrent,
  unit,
  onPrevious,
  onNext,
  title,
  subtitle,
}: DateBarProps) {
  return (
    <div
      data-testid="date-bar"
      className="mb-6 flex flex-col items-center gap-2 rounded-lg border border-border bg-card p-3"
    >
      <Button variant="outline" size="sm" disabled={currentDisabled} onClick={onCurrent} data-testid="date-current">
        {currentLabel}
      </Button>
      <div className="flex w-full items-center justify-between gap-2">
        <Button
          variant="outline"
          size="icon"
          className="rounded-full"
          aria-label={`Previous ${unit}`}
          onClick={onPrevious}
          data-testid="date-previous"
        >
          <ChevronLeft />
        </Button>
        <div className="flex items-center gap-3">
          <CalendarDays aria-hidden className="size-5 text-muted-foreground" />
          <div className="text-center">
            <div data-testid="date-title" className="text-lg font-semibold">
              {title}
            </div>
            <div data-testid="date-subtitle" className="text-sm text-muted-foreground">
              {subtitle}
            </div>
          </div>
        </div>
        <Button
          variant="outline"
          size="icon"
          className="rounded-full"
          aria-label={`Next ${unit}`}
          onClick={onNext}
          data-testid="date-next"
        >
          <ChevronRight />
        </Button>
      </div>
    </div>
  );
}

export interface GoalViewLayoutProps {
  title: string;
  description: string;
  contentTestId: string;
  dateBar: ReactNode;
  loading: boolean;
  error: string | null;
  activities: readonly Activity[] | null;
  emptyText: string;
  field: GoalField;
  distribution: { title: string; subtitle: string; periodMinutes: number; totalLabel: string; totalValue: string };
}

export function GoalViewLayout(props: GoalViewLayoutProps) {
  const { areas, loadingAreas } = useAreas();
  const { activities } = props;
  return (
    <PageFrame>
      <PageTitle title={props.title} description={props.description} />
      {loadingAreas ? (
        <p role="status" className="py-12 text-center text-muted-foreground">
          Loading...
        </p>
      ) : (
        <div data-testid={props.contentTestId}>
          {props.dateBar}
          {props.error ? (
            <p role="alert" className="py-12 text-center text-red-600 dark:text-red-400">
              {props.error}
            </p>
          ) : props.loading || activities === null ? (
            <p role="status" className="py-12 text-center text-muted-foreground">
              Loading activities...
            </p>
          ) : activities.length === 0 ? (
            <div className="py-12 text-center">
              <p className="font-medium">{props.emptyText}</p>
              <p className="text-sm text-muted-foreground">
                Go to{" "}
                <Link
                  to="/track"
                  className="font-medium text-foreground underline underline-offset-4 outline-none focus-visible:ring-[3px] focus-visible:ring-primary/40"
                >
                  Manage Activities
                </Link>{" "}
                to create activities with goals
              </p>
            </div>
          ) : (
            <div className="grid gap-6 md:grid-cols-2">
              <GoalDistributionCard activities={activities} areas={areas} field={props.field} {...props.distribution} />
              <GoalActivityList activities={activities} areas={areas} field={props.field} />
            </div>
          )}
        </div>
      )}
    </PageFrame>
  );
}
