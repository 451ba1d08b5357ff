import { cn } from "./cn";

/** The product mark: a clock face split into a running arc. */
export function Logo({ className }: { className?: string }) {
  return (
    <svg viewBox="0 0 32 32" className={cn("size-8", className)} aria-hidden>
      <defs>
        <linearGradient id="orvella-logo" x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stopColor="#3a86ff" />
          <stop offset="1" stopColor="#265df2" />
        </linearGradient>
      </defs>
      <rect width="32" height="32" rx="8" fill="url(#orvella-logo)" />
      <circle cx="16" cy="16" r="9" fill="none" stroke="#fff" strokeWidth="2.5" opacity="0.35" />
      <path d="M16 7a9 9 0 0 1 9 9" fill="none" stroke="#ffbe0b" strokeWidth="2.5" strokeLinecap="round" />
      <path d="M16 11v5l3.5 2.5" fill="none" stroke="#fff" strokeWidth="2.2" strokeLinecap="round" />
    </svg>
  );
}

export function WordMark({ className }: { className?: string }) {
  return <span className={cn("font-display text-lg font-bold tracking-tight", className)}>Orvella</span>;
}
