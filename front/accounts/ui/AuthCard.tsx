// The centred card with logo, heading and subtitle that frames every account screen.
import { cn } from "@front/ui/cn";
import { Logo } from "@front/ui/Logo";

export function AuthScreen({ children, className }: { children: React.ReactNode; className?: string }) {
  return (
    <main
      data-slot="auth-screen"
      className={cn(
        "flex min-h-[calc(100vh-4rem)] flex-col items-center justify-center bg-background px-4 py-10",
        className,
      )}
    >
      <div className="w-full max-w-md">{children}</div>
    </main>
  );
}

export function AuthCard({
  title,
  subtitle,
  logo = true,
  children,
}: {
  title: string;
  subtitle?: React.ReactNode;
  logo?: boolean;
  children: React.ReactNode;
}) {
  return (
    <div
      data-slot="auth-card"
      className="rounded-xl border border-border bg-card p-6 text-card-foreground shadow-sm sm:p-8"
    >
      <div className="mb-6 flex flex-col items-center gap-2 text-center">
        {logo ? <Logo className="size-12" /> : null}
        <h1 className="text-2xl font-bold text-foreground">{title}</h1>
        {subtitle ? <p className="text-sm text-muted-foreground">{subtitle}</p> : null}
      </div>
      {children}
    </div>
  );
}

export function Divider({ label }: { label: string }) {
  return (
    <div className="my-5 flex items-center gap-3 text-xs text-muted-foreground">
      <span className="h-px flex-1 bg-border" />
      <span>{label}</span>
      <span className="h-px flex-1 bg-border" />
    </div>
  );
}
