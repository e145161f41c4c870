import { CreditCard } from "lucide-react";
import { Label } from "../../../kit";
import { mergeClassNames } from "../../../kit/classNames";
import type { InstrumentType } from "../../instruments/instruments";

const OPTIONS: { value: InstrumentType; label: string }[] = [
  { value: "check", label: "Chèque" },
  { value: "traite", label: "Traite" },
];

export function InstrumentTypeToggle({ value, onChange }: { value: InstrumentType; onChange: (type: InstrumentType) => void }) {
  return (
    <div className="space-y-1">
      <Label>Type d&apos;instrument *</Label>
      <div className="grid grid-cols-2 gap-2" role="group" aria-label="Type d'instrument">
        {OPTIONS.map((option) => (
          <button
            key={option.value}
            type="button"
            aria-pressed={value === option.value}
            onClick={() => onChange(option.value)}
            className={mergeClassNames(
              "flex items-center justify-center gap-2 rounded-md border p-2 text-sm",
              value === option.value ? "border-amber-500 bg-amber-50 text-amber-700" : "border-input hover:bg-muted",
            )}
          >
            <CreditCard className="h-4 w-4" aria-hidden="true" />
            {option.label}
          </button>
        ))}
      </div>
    </div>
  );
}
