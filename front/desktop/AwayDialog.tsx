// The question on return: keep the away time, stop at the moment of leaving, or give the time to
// another activity.
import { useState } from "react";
import type { Activity } from "@front/core/api/types";
import { ActivitySelector } from "@front/catalogue/selector/ActivitySelector";
import { TimelineDialog } from "@front/timeline/TimelineDialog";
import { Button } from "@front/ui/button";
import { type AwayChoice, type AwayQuestion, awayText } from "./awayRules";

export interface AwayDialogProps {
  question: Extract<AwayQuestion, { kind: "ask" }>;
  activities: Activity[];
  /** Set while a choice waits for the service. */
  waiting: string | null;
  onChoose(choice: AwayChoice): void;
}

export function AwayDialog({ question, activities, waiting, onChoose }: AwayDialogProps) {
  const [restart, setRestart] = useState(false);
  const [other, setOther] = useState<number | null>(null);
  const busy = waiting !== null;
  return (
    <TimelineDialog
      open
      onOpenChange={(open) => !open && !busy && onChoose({ kind: "keep" })}
      title={awayText(question)}
      description={`${question.activityName} ran while you were away.`}
      testId="away-dialog"
      footer={
        <Button data-slot="away-keep" variant="outline" disabled={busy} onClick={() => onChoose({ kind: "keep" })}>
          Keep the time
        </Button>
      }
    >
      <div
        className="flex flex-col gap-3"
        data-slot="away-span"
        data-from={question.from.toISOString()}
        data-to={question.to.toISOString()}
      >
        <div className="flex flex-wrap items-center gap-3">
          <Button data-slot="away-stop" disabled={busy} onClick={() => onChoose({ kind: "stop", restart })}>
            Stop when I left
          </Button>
          <label className="flex items-center gap-2 text-sm">
            <input
              type="checkbox"
              data-slot="away-restart"
              checked={restart}
              disabled={busy}
              onChange={(e) => setRestart(e.target.checked)}
            />
            Start it again now
          </label>
        </div>
        <div className="flex flex-wrap items-center gap-3">
          <ActivitySelector
            activities={activities}
            value={other}
            onChange={setOther}
            trackableOnly
            excludedId={question.activityId}
            placeholder="Another activity"
            disabled={busy}
          />
          <Button
            data-slot="away-give"
            variant="outline"
            disabled={busy || other === null}
            onClick={() => other !== null && onChoose({ kind: "give", activityId: other })}
          >
            Give the time to it
          </Button>
        </div>
        {waiting && (
          <p data-slot="away-waiting" className="text-sm text-muted-foreground">
            {waiting}
          </p>
        )}
      </div>
    </TimelineDialog>
  );
}
