import { useState } from "react";
import { ChevronDown } from "lucide-react";
import { ActivityIcon } from "@front/catalogue/icons/ActivityIcon";
import { ActivitySelector } from "@front/catalogue/selector/ActivitySelector";
import { cn } from "@front/ui/cn";
import { FOCUS_RING } from "./theme";
import { useTrackedActivity } from "./useTrackedActivity";

/**
 * The tracked activity as a chip; when `canPick`, pressing it opens the centred picker titled
 * `pickerTitle`, which also asks the service for the recent activities.
 */
export function ActivityChip({
  canPick,
  pickerTitle,
  onPick,
  showEmpty,
}: {
  canPick: boolean;
  pickerTitle: string;
  onPick(activityId: number): void;
  /** Shows "Select activity" when nothing is tracked (the Ready screen). */
  showEmpty: boolean;
}) {
  const { activities, tracked, trackedId } = useTrackedActivity();
  const [open, setOpen] = useState(false);
  if (!tracked && !showEmpty) return null;
  return (
    <>
      <button
        type="button"
        disabled={!canPick}
        onClick={() => setOpen(true)}
        data-slot="pomodoro-activity-chip"
        className={cn(
          "flex max-w-full items-center gap-2 rounded-full bg-white/70 px-4 py-2 text-sm font-medium text-neutral-900 shadow-sm dark:bg-white/10 dark:text-white",
          canPick ? "hover:bg-white dark:hover:bg-white/20" : "cursor-default",
          FOCUS_RING,
        )}
      >
        {tracked && <ActivityIcon icon={tracked.icon} color={tracked.icon_color} place="selector" size={18} />}
        <span className="max-w-[160px] truncate">{tracked ? tracked.name : "Select activity"}</span>
        {canPick && <ChevronDown className="size-4 opacity-70" aria-hidden />}
      </button>
      {canPick && (
        <ActivitySelector
          anchor="center"
          open={open}
          onOpenChange={setOpen}
          title={pickerTitle}
          activities={activities}
          value={trackedId}
          contextActivityId={trackedId}
          trackableOnly
          showIcons
          showNone={false}
          onChange={(id) => {
            if (id !== null) onPick(id);
          }}
        />
      )}
    </>
  );
}
