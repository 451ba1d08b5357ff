import { Loader2 } from "lucide-react";
import { cn } from "@front/ui/cn";

export function Spinner({ className, ...props }: React.ComponentProps<"svg">) {
  return <Loader2 data-slot="spinner" aria-hidden className={cn("size-4 animate-spin", className)} {...props} />;
}
