import { Tooltip as TooltipPrimitive } from "radix-ui";
import type { ComponentProps, ReactNode } from "react";
import { cn } from "./cn";
import { layer } from "./layers";

export const TooltipProvider = TooltipPrimitive.Provider;

/** A label shown beside its trigger after a short delay. */
export function Tooltip({
  label,
  side = "right",
  delayDuration = 300,
  children,
}: {
  label: ReactNode;
  side?: ComponentProps<typeof TooltipPrimitive.Content>["side"];
  delayDuration?: number;
  children: ReactNode;
}) {
  return (
    <TooltipPrimitive.Root delayDuration={delayDuration}>
      <TooltipPrimitive.Trigger asChild>{children}</TooltipPrimitive.Trigger>
      <TooltipPrimitive.Portal>
        <TooltipPrimitive.Content
          side={side}
          sideOffset={8}
          data-slot="tooltip-content"
          className={cn(layer.overlay, "rounded-md bg-foreground px-2 py-1 text-xs text-background shadow-md")}
        >
          {label}
        </TooltipPrimitive.Content>
      </TooltipPrimitive.Portal>
    </TooltipPrimitive.Root>
  );
}
