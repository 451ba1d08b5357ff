// The frame the timeline's dialogs share: a centred card with title, description and actions.
import type { ReactNode } from "react";
import { Dialog } from "radix-ui";
import { cn } from "@front/ui/cn";
import { layer } from "@front/ui/layers";

export interface TimelineDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  title: string;
  description: ReactNode;
  children?: ReactNode;
  footer: ReactNode;
  testId: string;
}

export function TimelineDialog({
  open,
  onOpenChange,
  title,
  description,
  children,
  footer,
  testId,
}: TimelineDialogProps) {
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className={cn(layer.overlay, "fixed inset-0 bg-black/50")} />
        <Dialog.Content
          data-testid={testId}
          className={cn(
            layer.overlay,
            "fixed top-1/2 left-1/2 flex max-h-[90vh] w-[min(94vw,28rem)] -translate-x-1/2 -translate-y-1/2 flex-col gap-4 overflow-y-auto rounded-xl border border-border bg-card p-5 text-card-foreground shadow-lg",
          )}
        >
          <div className="flex flex-col gap-1">
            <Dialog.Title className="text-lg font-semibold">{title}</Dialog.Title>
            <Dialog.Description className="text-sm text-muted-foreground">{description}</Dialog.Description>
          </div>
          {children}
          <div className="flex justify-end gap-2">{footer}</div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
