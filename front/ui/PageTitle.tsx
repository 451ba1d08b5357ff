// The shared title row of signed-in pages: title, the description on wide windows, actions at the right.
import type { ReactNode } from "react";

export function PageTitle({
  title,
  description,
  actions,
}: {
  title: string;
  description?: string;
  actions?: ReactNode;
}) {
  return (
    <div className="mb-6 flex flex-wrap items-center justify-between gap-4">
      <h1 className="text-2xl font-bold text-foreground">
        <span data-testid="page-title">{title}</span>
        {description ? (
          <span className="hidden text-base font-normal text-muted-foreground lg:inline"> — {description}</span>
        ) : null}
      </h1>
      {actions ? <div className="flex flex-wrap items-center gap-2">{actions}</div> : null}
    </div>
  );
}
