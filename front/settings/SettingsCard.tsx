import type { ReactNode } from "react";

export function SettingsCard({ title, text, children }: { title: string; text?: ReactNode; children?: ReactNode }) {
  return (
    <section className="rounded-xl border border-border bg-card p-5 text-card-foreground shadow-sm">
      <h2 className="text-base font-semibold text-foreground">{title}</h2>
      {text ? <p className="mt-1 text-sm text-muted-foreground">{text}</p> : null}
      {children ? <div className="mt-4">{children}</div> : null}
    </section>
  );
}
