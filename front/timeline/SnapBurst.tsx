// The one-second burst where a dragged edge snapped shut on its neighbour.
import { cn } from "@front/ui/cn";
import { Floating, layer } from "@front/ui/layers";

const SPARKS = Array.from({ length: 10 }, (_, i) => i * 36);

export function SnapBurst({ x, y }: { x: number; y: number }) {
  return (
    <Floating>
      <div
        data-slot="snap-burst"
        aria-hidden
        className={cn(layer.overlay, "pointer-events-none fixed")}
        style={{ left: x, top: y }}
      >
        <span
          className="absolute size-16 rounded-full bg-yellow-200"
          style={{ animation: "timeline-flash 0.4s ease-out forwards" }}
        />
        <span
          className="absolute size-16 rounded-full border-4 border-yellow-400"
          style={{ animation: "timeline-shockwave 0.7s ease-out forwards" }}
        />
        {SPARKS.map((angle) => (
          <span
            key={angle}
            className="absolute h-1 w-3 rounded-full bg-orange-400"
            style={{ ["--angle" as string]: `${angle}deg`, animation: "timeline-spark 0.6s ease-out forwards" }}
          />
        ))}
        <span
          className="absolute size-12 rounded-full bg-gray-400/50 blur-sm"
          style={{ animation: "timeline-smoke 1s ease-out forwards" }}
        />
      </div>
    </Floating>
  );
}
