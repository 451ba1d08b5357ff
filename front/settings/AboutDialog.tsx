// The sidebar's About dialog: logo and name as its title, then the About panel.
import { Dialog } from "radix-ui";
import { AboutHeading, AboutPanel } from "./AboutPanel";

export function AboutDialog({ open, onOpenChange }: { open: boolean; onOpenChange(open: boolean): void }) {
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/50" />
        <Dialog.Content
          data-testid="about-dialog"
          className="fixed top-1/2 left-1/2 z-40 w-[min(92vw,26rem)] -translate-x-1/2 -translate-y-1/2 rounded-xl border border-border bg-card p-6 text-card-foreground shadow-lg"
        >
          <Dialog.Title className="mb-4">
            <AboutHeading />
          </Dialog.Title>
          <Dialog.Description className="sr-only">About this app</Dialog.Description>
          <AboutPanel onUnlocked={() => onOpenChange(false)} />
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
