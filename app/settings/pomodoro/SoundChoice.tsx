import { useId } from "react";
import { Volume2 } from "lucide-react";
import { SOUNDS } from "@front/sounds/catalogue";
import { previewSound } from "@front/sounds/SoundPlayer";

/** A drop-down of the ten sounds with a button that plays the chosen one once. */
export function SoundChoice({ label, value, onChange }: { label: string; value: string; onChange(id: string): void }) {
  const id = useId();
  return (
    <div className="flex flex-col gap-1.5">
      <label htmlFor={id} className="text-sm font-medium">
        {label}
      </label>
      <div className="flex items-center gap-2">
        <select
          id={id}
          value={value}
          onChange={(e) => onChange(e.target.value)}
          className="h-9 min-w-0 flex-1 rounded-md border border-input bg-background px-2 text-sm outline-none focus-visible:ring-[3px] focus-visible:ring-primary/40"
        >
          {SOUNDS.map((sound) => (
            <option key={sound.id} value={sound.id}>
              {sound.label}
            </option>
          ))}
        </select>
        <button
          type="button"
          title="Preview sound"
          aria-label={`Preview sound: ${label}`}
          onClick={() => void previewSound(value)}
          className="flex size-9 items-center justify-center rounded-md border border-border hover:bg-muted outline-none focus-visible:ring-[3px] focus-visible:ring-primary/40"
        >
          <Volume2 className="size-4" aria-hidden />
        </button>
      </div>
    </div>
  );
}
