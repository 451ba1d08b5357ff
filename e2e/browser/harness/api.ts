// Prepares data through the service's API and reads the development outbox, so tests read as user steps.

export interface Mail {
  to: string;
  subject: string;
  text: string;
}

export interface Session {
  access: string;
  refresh: string;
  user: Record<string, unknown>;
}

let counter = 0;

/** A fresh address per call, so tests never collide within one database. */
export function uniqueEmail(tag = "user"): string {
  counter += 1;
  return `${tag}.${Date.now().toString(36)}.${counter}@example.com`;
}

export class Api {
  constructor(readonly origin: string) {}

  async request(method: string, path: string, body?: unknown, token?: string): Promise<{ status: number; json: any }> {
    const response = await fetch(`${this.origin}/api/${path}`, {
      method,
      headers: {
        "Content-Type": "application/json",
        "X-Client-Type": "web",
        "X-Client-Version": "2.1.0",
        ...(token ? { Authorization: `Bearer ${token}` } : {}),
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    let json: any;
    try {
      json = text ? JSON.parse(text) : null;
    } catch {
      json = text;
    }
    return { status: response.status, json };
  }

  async createUser(
    email = uniqueEmail(),
    password = "correct-horse-1",
  ): Promise<Session & { email: string; password: string }> {
    const { status, json } = await this.request("POST", "auth/signup/", {
      email,
      password,
      password_confirm: password,
      turnstile_token: "e2e-stand-in",
      timezone: "UTC",
      registration_source: "web",
    });
    if (status < 200 || status > 299) throw new Error(`signup failed (${status}): ${JSON.stringify(json)}`);
    return { email, password, access: json.tokens.access, refresh: json.tokens.refresh, user: json.user };
  }

  /** A request that must succeed; a failing status throws with the answer's body. */
  async call(token: string, method: string, path: string, body?: unknown): Promise<any> {
    const { status, json } = await this.request(method, path, body, token);
    if (status < 200 || status > 299) throw new Error(`${method} ${path} answered ${status}: ${JSON.stringify(json)}`);
    return json;
  }

  /** A trackable top-level activity without icon, areas or goal unless `extra` says otherwise. */
  async createActivity(token: string, name: string, extra: Record<string, unknown> = {}): Promise<number> {
    const activity = await this.call(token, "POST", "activities/", {
      name,
      icon: null,
      icon_color: null,
      parent_id: null,
      trackable: true,
      assignments: [],
      goal: null,
      ...extra,
    });
    return activity.id as number;
  }

  async login(email: string, password: string): Promise<{ status: number; json: any }> {
    return this.request("POST", "auth/login/", { email, password });
  }

  async outbox(): Promise<Mail[]> {
    const { status, json } = await this.request("GET", "dev/outbox/");
    if (status !== 200) throw new Error(`outbox answered ${status}`);
    return json as Mail[];
  }

  /** The newest mail to `to`, waiting briefly because mails may be written after the answer. */
  async latestMailTo(to: string, timeoutMs = 5_000): Promise<Mail> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const mail = (await this.outbox()).find((m) => m.to === to);
      if (mail) return mail;
      if (Date.now() > deadline) throw new Error(`no mail to ${to}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  /** The link of a kind from the newest mail to `to` that carries one. */
  async latestLinkTo(to: string, kind: "verify-email" | "reset-password", timeoutMs = 5_000): Promise<string> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const mail = (await this.outbox()).find((m) => m.to === to && m.text.includes(`/${kind}/`));
      if (mail) return linkIn(mail, kind);
      if (Date.now() > deadline) throw new Error(`no ${kind} mail to ${to}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  async mailCountTo(to: string): Promise<number> {
    return (await this.outbox()).filter((m) => m.to === to).length;
  }
}

/** The first link of a kind ("verify-email" or "reset-password") in a mail's text. */
export function linkIn(mail: Mail, kind: "verify-email" | "reset-password"): string {
  const match = new RegExp(`https?://\\S+/${kind}/[^\\s"'<>]+`).exec(mail.text);
  if (!match) throw new Error(`no ${kind} link in mail: ${mail.text}`);
  return match[0];
}
