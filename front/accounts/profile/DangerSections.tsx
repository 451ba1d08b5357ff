// "Clear all data" and "Delete account": both need the exact word "delete" typed before they run.
import { useEffect, useState } from "react";
import { Button } from "@front/ui/button";
import { CONFIRMATION_WORD, isConfirmed } from "../confirmation";
import { messageOf } from "../formRules";
import { inputClass } from "../ui/FormField";
import { Spinner } from "../ui/Spinner";
import { Card, CollapsibleSection } from "./Collapsible";

const CLEARED_SHOWN_MS = 2000;

function useConfirmSection() {
  const [open, setOpen] = useState(false);
  const [input, setInput] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [running, setRunning] = useState(false);
  const toggle = () => {
    setOpen((o) => !o);
    setInput("");
    setError(null);
  };
  return { open, setOpen, input, setInput, error, setError, running, setRunning, toggle };
}

function ConfirmInput({
  value,
  onChange,
  testId,
  label,
  onConfirm,
}: {
  value: string;
  onChange(v: string): void;
  testId: string;
  label: string;
  /** Enter in the field does what the button beside it does, once the word is typed. */
  onConfirm(): void;
}) {
  return (
    <input
      data-testid={testId}
      aria-label={label}
      value={value}
      onChange={(e) => onChange(e.target.value)}
      onKeyDown={(e) => {
        if (e.key === "Enter" && isConfirmed(value)) {
          e.preventDefault();
          onConfirm();
        }
      }}
      placeholder={`Type "${CONFIRMATION_WORD}" to confirm`}
      autoComplete="off"
      autoCorrect="off"
      autoCapitalize="off"
      spellCheck={false}
      className={inputClass}
    />
  );
}

export function ClearDataCard({ online, onClear }: { online: boolean; onClear(): Promise<void> }) {
  const s = useConfirmSection();
  const [success, setSuccess] = useState(false);

  useEffect(() => {
    if (!success) return;
    const timer = setTimeout(() => {
      setSuccess(false);
      s.setOpen(false);
    }, CLEARED_SHOWN_MS);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [success]);

  const run = async () => {
    s.setRunning(true);
    s.setError(null);
    try {
      await onClear();
      setSuccess(true);
      s.setInput("");
    } catch (failure) {
      s.setError(messageOf(failure) ?? "Failed to clear data. Please try again.");
    } finally {
      s.setRunning(false);
    }
  };

  return (
    <Card data-tour="clear-data">
      <CollapsibleSection
        title="Clear all data"
        subtitle="Delete all areas, activities, and tracking history"
        open={s.open}
        online={online}
        testId="clear-data-section"
        onToggle={() => {
          s.toggle();
          setSuccess(false);
        }}
      >
        {success ? (
          <p role="status" className="text-sm text-emerald-600 dark:text-emerald-400">
            All data cleared successfully.
          </p>
        ) : (
          <div className="flex flex-col gap-3">
            <p className="text-sm text-muted-foreground">
              This action cannot be undone. Type <strong className="text-foreground">{CONFIRMATION_WORD}</strong> to
              confirm.
            </p>
            <ConfirmInput
              value={s.input}
              onChange={s.setInput}
              testId="clear-data-confirm"
              label={`Type ${CONFIRMATION_WORD} to confirm clearing all data`}
              onConfirm={() => {
                if (!s.running) void run();
              }}
            />
            {s.error ? <p className="text-sm text-red-500">{s.error}</p> : null}
            <Button
              variant="destructive"
              className="self-start"
              disabled={!isConfirmed(s.input) || s.running}
              onClick={() => void run()}
            >
              {s.running ? (
                <>
                  <Spinner /> Clearing...
                </>
              ) : (
                "Clear all data"
              )}
            </Button>
          </div>
        )}
      </CollapsibleSection>
    </Card>
  );
}

export function DeleteAccountCard({ online, onDelete }: { online: boolean; onDelete(): Promise<void> }) {
  const s = useConfirmSection();

  const run = async () => {
    s.setRunning(true);
    s.setError(null);
    try {
      await onDelete();
    } catch (failure) {
      s.setError(messageOf(failure) ?? "Failed to delete account. Please try again.");
    } finally {
      s.setRunning(false);
    }
  };

  return (
    <Card>
      <CollapsibleSection
        title="Delete account"
        subtitle="Permanently delete your account and all data"
        open={s.open}
        online={online}
        testId="delete-account-section"
        onToggle={s.toggle}
      >
        <div className="flex flex-col gap-3">
          <p className="text-sm text-muted-foreground">
            This will permanently delete your account, all areas, activities, tracking history, and sign you out. This
            action <strong className="text-foreground">cannot be undone</strong>. Type{" "}
            <strong className="text-foreground">{CONFIRMATION_WORD}</strong> to confirm.
          </p>
          <ConfirmInput
            value={s.input}
            onChange={s.setInput}
            testId="delete-account-confirm"
            label={`Type ${CONFIRMATION_WORD} to confirm deleting your account`}
            onConfirm={() => {
              if (!s.running) void run();
            }}
          />
          {s.error ? <p className="text-sm text-red-500">{s.error}</p> : null}
          <Button
            variant="destructive"
            className="self-start"
            disabled={!isConfirmed(s.input) || s.running}
            onClick={() => void run()}
          >
            {s.running ? (
              <>
                <Spinner /> Deleting account...
              </>
            ) : (
              "Delete my account"
            )}
          </Button>
        </div>
      </CollapsibleSection>
    </Card>
  );
}
