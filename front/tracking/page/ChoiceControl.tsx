// A choice of the tracking page in two forms: segmented tabs on wide screens, a round button
// with a menu on narrow ones.
import { useRef, type ReactNode } from "react";
import { DropdownMenu } from "radix-ui";
import { Check } from "lucide-react";
import { cn } from "@front/ui/cn";
import { layer } from "@front/ui/layers";
import { Tooltip } from "@front/ui/tooltip";
import { menuItemClass } from "../board/TileOptionsMenu";

export interface ChoiceControlProps<T extends string> {
  /** "Time period" or "View mode": the tab list's name. */
  listLabel: string;
  /** "Change time period" or "Change view". */
  buttonLabel: string;
  /** "Period" or "View". */
  tooltipLabel: string;
  icon: ReactNode;
  value: T;
  choices: readonly T[];
  labels: Record<T, string>;
  wide: boolean;
  onChange(value: T): void;
}

export function ChoiceControl<T extends string>(props: ChoiceControlProps<T>) {
  const { value, choices, labels, onChange } = props;
  const tabs = useRef<(HTMLButtonElement | null)[]>([]);

  if (!props.wide) {
    const current = labels[value];
    return (
      <DropdownMenu.Root modal={false}>
        <Tooltip label={`${props.tooltipLabel}: ${current}`} side="bottom">
          <DropdownMenu.Trigger asChild>
            <button
              type="button"
              aria-label={`${props.buttonLabel} (current: ${current})`}
              className="flex size-9 items-center justify-center rounded-full border border-border bg-card text-foreground outline-none hover:bg-accent focus-visible:ring-[3px] focus-visible:ring-primary/50"
            >
              {props.icon}
            </button>
          </DropdownMenu.Trigger>
        </Tooltip>
        <DropdownMenu.Portal>
          <DropdownMenu.Content
            align="end"
            sideOffset={4}
            className={cn(
              layer.overlay,
              "min-w-36 rounded-md border border-border bg-popover p-1 text-popover-foreground shadow-md",
            )}
          >
            {choices.map((choice) => (
              <DropdownMenu.Item key={choice} className={menuItemClass} onSelect={() => onChange(choice)}>
                <Check aria-hidden className={cn("size-4", choice !== value && "invisible")} />
                {labels[choice]}
              </DropdownMenu.Item>
            ))}
          </DropdownMenu.Content>
        </DropdownMenu.Portal>
      </DropdownMenu.Root>
    );
  }

  const move = (from: number, delta: number) => {
    const next = (from + delta + choices.length) % choices.length;
    onChange(choices[next]);
    tabs.current[next]?.focus();
  };

  return (
    <div
      role="tablist"
      aria-label={props.listLabel}
      className="inline-flex shrink-0 items-center gap-0.5 rounded-lg bg-muted p-1"
    >
      {choices.map((choice, i) => {
        const selected = choice === value;
        return (
          <button
            key={choice}
            ref={(el) => {
              tabs.current[i] = el;
            }}
            type="button"
            role="tab"
            aria-selected={selected}
            tabIndex={selected ? 0 : -1}
            onClick={() => onChange(choice)}
            onKeyDown={(e) => {
              if (e.key === "ArrowRight") move(i, 1);
              else if (e.key === "ArrowLeft") move(i, -1);
              else return;
              e.preventDefault();
            }}
            className={cn(
              "rounded-md px-3 py-1 text-sm font-medium whitespace-nowrap outline-none transition-colors focus-visible:ring-[3px] focus-visible:ring-primary/50",
              selected ? "bg-card text-foreground shadow-sm" : "text-muted-foreground hover:text-foreground",
            )}
          >
            {labels[choice]}
          </button>
        );
      })}
    </div>
  );
}
