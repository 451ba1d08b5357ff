// A small ring of an activity's shares over life areas, with the shares in a tooltip.
import type { Area, AreaAssignment } from "@front/core/api/types";
import { areaColor } from "@front/catalogue/areas/areaRules";
import { Tooltip, TooltipProvider } from "@front/ui/tooltip";
import { donutSegments, ringSegmentPath } from "./assignments";

export function AreaDonut({
  assignments,
  areas,
  size = 24,
  className,
}: {
  assignments: AreaAssignment[];
  areas: Area[];
  size?: number;
  className?: string;
}) {
  const shown = assignments
    .filter((a) => a.percentage > 0)
    .map((a) => ({ ...a, area: areas.find((area) => area.id === a.area_id) }))
    .filter((a): a is AreaAssignment & { area: Area } => a.area !== undefined);
  if (shown.length === 0) return null;
  const outer = size / 2;
  const inner = outer * 0.55;
  const segments = donutSegments(shown.map((a) => a.percentage));
  const summary = shown.map((a) => `${a.area.name}: ${a.percentage}%`).join(", ");
  // Its own provider, so the donut can be drawn on screens that set none up.
  return (
    <TooltipProvider>
      <Tooltip
        side="top"
        label={
          <span className="flex flex-col gap-0.5">
            {shown.map((a) => (
              <span key={a.area_id} className="flex items-center gap-1.5">
                <span
                  aria-hidden
                  className="inline-block size-2 rounded-full"
                  style={{ background: areaColor(a.area) }}
                />
                {a.area.name}: {a.percentage}%
              </span>
            ))}
          </span>
        }
      >
        <svg
          role="img"
          aria-label={summary}
          data-slot="area-donut"
          width={size}
          height={size}
          viewBox={`0 0 ${size} ${size}`}
          className={className}
        >
          {segments.map((s) => (
            <path
              key={s.index}
              d={ringSegmentPath(outer, outer, inner, outer, s.startDeg, s.endDeg)}
              fill={areaColor(shown[s.index].area)}
              fillRule="evenodd"
            />
          ))}
        </svg>
      </Tooltip>
    </TooltipProvider>
  );
}
