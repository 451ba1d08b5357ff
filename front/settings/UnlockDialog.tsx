// The code prompt that turns developer mode on after seven taps on the version number.
import { useState, type FormEvent } from "react";
import { Dialog } from "radix-ui";
import { useNavigate } from "react-router";
import { config } from "@front/core/config";
import { devSettings } from "@front/core/stores/DevSettings";
import { Button } from "@front/ui/button";
import { useToast } from "@front/ui/toast";

export function UnlockDialog({
  open,
  onOpenChange,
  onUnlocked,
}: {
  open: boolean;
  onOpenChange(open: boolean): void;
  /** Called before moving to the developer page, so a dialog around the prompt can close too. */
  onUnlocked?(): void;
}) {
  const [code, setCode] = useState("");
  const { showToast } = useToast();
  const navigate = useNavigate();

  const close = () => {
    setCode("");
    onOpenChange(false);
  };

  const unlock = (event?: FormEvent) => {
    event?.preventDefault();
    const expected = config.devUnlockCode;
    if (expected && code === expected) {
      devSettings.setDevMode(true);
      close();
      onUnlocked?.();
      showToast("Developer mode enabled", "success");
      navigate("/settings/developer");
    } else {
      close();
      showToast("Incorrect code", "error");
    }
  };

  return (
    <Dialog.Root open={open} onOpenChange={(next) => (next ? onOpenChange(true) : close())}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
        <Dialog.Content
          data-testid="unlock-dialog"
          className="fixed top-1/2 left-1/2 z-50 w-[min(92vw,20rem)] -translate-x-1/2 -translate-y-1/2 rounded-xl border border-border bg-card p-5 text-card-foreground shadow-lg"
        >
          <Dialog.Title className="mb-3 text-base font-semibold">Enter developer code</Dialog.Title>
          <Dialog.Description className="sr-only">Developer mode unlock</Dialog.Description>
          <form onSubmit={unlock} className="flex flex-col gap-3">
            <input
              type="password"
              inputMode="numeric"
              pattern="[0-9]*"
              autoComplete="off"
              autoFocus
              placeholder="••••"
              aria-label="Developer code"
              data-testid="unlock-code-input"
              value={code}
              onChange={(e) => setCode(e.target.value)}
              className="h-10 rounded-md border border-border bg-background px-3 text-center tracking-widest text-foreground outline-none focus-visible:border-primary"
            />
            <div className="flex justify-end gap-2">
              <Button type="button" variant="outline" onClick={close}>
                Cancel
              </Button>
              <Button type="submit">Unlock</Button>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
