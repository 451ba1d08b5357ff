// "Service address" on the sign-in screen: which Orvella service this device signs in to,
// remembered on the device. A plain-http service on another machine needs typed consent.
import { useState, type FormEvent } from "react";
import { defaultApiBaseURL } from "@front/core/config";
import {
  PLAIN_HTTP_CONFIRMATION,
  isThisMachine,
  parseServiceAddress,
  serviceAddress,
  useServiceAddress,
} from "@front/core/stores/ServiceAddress";
import { Button } from "@front/ui/button";
import { TextField } from "./ui/FormField";

export function ServiceAddressField() {
  const chosen = useServiceAddress();
  const current = chosen ?? defaultApiBaseURL();
  const [open, setOpen] = useState(false);
  const [text, setText] = useState(current);
  const [error, setError] = useState<string | undefined>();
  const [pending, setPending] = useState<{ url: string; host: string } | null>(null);
  const [consent, setConsent] = useState("");
  const [saved, setSaved] = useState<string | null>(null);

  const store = (url: string) => {
    serviceAddress.set(url);
    setPending(null);
    setConsent("");
    setText(url);
    setSaved(`This device now signs in to ${url}`);
  };

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    setSaved(null);
    const parsed = parseServiceAddress(text);
    if (!parsed.ok) {
      setError(parsed.error);
      return;
    }
    setError(undefined);
    if (parsed.plainRemote) setPending({ url: parsed.url, host: parsed.host });
    else store(parsed.url);
  };

  const useThisComputer = () => {
    serviceAddress.clear();
    setPending(null);
    setError(undefined);
    setText(defaultApiBaseURL());
    setSaved("This device signs in to the service on this computer");
  };

  if (!open) {
    return (
      <div className="mt-4 text-center">
        <Button variant="link" size="sm" data-testid="service-address-toggle" onClick={() => setOpen(true)}>
          Service address
        </Button>
      </div>
    );
  }
  const mailbox = isThisMachine(current) ? current.replace(/\/api\/$/, "/local/mail/") : null;
  return (
    <section aria-label="Service address" className="mx-auto mt-4 w-full max-w-md rounded-lg border border-border p-4">
      <form noValidate onSubmit={onSubmit} className="flex flex-col gap-3">
        <TextField
          label="Service address"
          name="service-address"
          autoCapitalize="off"
          autoCorrect="off"
          spellCheck={false}
          data-testid="service-address-input"
          hint="The Orvella service this device signs in to, for example https://time.example.com"
          value={text}
          error={error}
          onChange={(e) => {
            setText(e.target.value);
            setError(undefined);
            setPending(null);
          }}
        />
        {pending ? (
          <div role="alert" className="flex flex-col gap-2 rounded-md border border-amber-500 p-3 text-sm">
            <p>
              {pending.host} would be reached over plain http: anyone on the network in between can read your password
              and your data. To use it anyway, type <b>{PLAIN_HTTP_CONFIRMATION}</b> below.
            </p>
            <input
              aria-label="Confirmation"
              data-testid="service-address-consent"
              className="h-9 rounded-md border border-input bg-background px-3"
              value={consent}
              onChange={(e) => setConsent(e.target.value)}
            />
            <Button
              type="button"
              variant="destructive"
              disabled={consent.trim() !== PLAIN_HTTP_CONFIRMATION}
              onClick={() => store(pending.url)}
            >
              Use the unencrypted address
            </Button>
          </div>
        ) : null}
        <div className="flex flex-wrap gap-2">
          <Button type="submit" data-testid="service-address-save" disabled={!text.trim()}>
            Save
          </Button>
          {chosen ? (
            <Button type="button" variant="outline" onClick={useThisComputer}>
              Use this computer's service
            </Button>
          ) : null}
        </div>
        {saved ? (
          <p role="status" className="text-sm text-muted-foreground">
            {saved}
          </p>
        ) : null}
        {mailbox ? (
          <p className="text-sm text-muted-foreground">
            Verification and password-reset mails of this computer's service:{" "}
            <a href={mailbox} target="_blank" rel="noreferrer" className="text-primary hover:underline">
              open the mailbox
            </a>
          </p>
        ) : null}
      </form>
    </section>
  );
}
