// The blue outline drawn around a pressed tile or cell over 400 ms while a long press builds up.
export function PressRing({ size, scale }: { size: number; scale: number }) {
  const inset = 2;
  const radius = Math.round(14 * scale);
  const side = size - inset * 2;
  const length = Math.round(4 * (side - 2 * radius) + 2 * Math.PI * radius);
  return (
    <svg aria-hidden className="pointer-events-none absolute inset-0" width={size} height={size}>
      <rect
        className="orv-press-ring"
        x={inset}
        y={inset}
        width={side}
        height={side}
        rx={radius}
        fill="none"
        stroke="#3b82f6"
        strokeWidth={3}
        strokeDasharray={length}
        style={{ ["--ring-length" as string]: length }}
      />
    </svg>
  );
}
