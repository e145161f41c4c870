import type { LucideIcon } from "lucide-react";
import { mergeClassNames } from "./classNames";

export interface Choice<T extends string> {
  value: T;
  label: string;
  Icon: LucideIcon;
}

// One row of equal buttons for a single choice (a payment method), the chosen one highlighted with
// the caller's classes; icons stand above their labels or beside them.
export function ChoiceButtons<T extends string>({
  choices,
  value,
  onChange,
  selectedClassName,
  stacked = false,
}: {
  choices: readonly Choice<T>[];
  value: string;
  onChange: (value: T) => void;
  selectedClassName: string;
  stacked?: boolean;
}) {
  return (
    <div className="grid gap-2" style={{ gridTemplateColumns: `repeat(${choices.length}, minmax(0, 1fr))` }}>
      {choices.map(({ value: choice, label, Icon }) => (
        <button
          key={choice}
          type="button"
          aria-pressed={value === choice}
          onClick={() => onChange(choice)}
          className={mergeClassNames(
            "flex items-center justify-center rounded-md border p-2 text-sm",
            stacked ? "flex-col gap-1" : "gap-2",
            value === choice ? selectedClassName : "border-input hover:bg-muted",
          )}
        >
          <Icon className="h-4 w-4" aria-hidden="true" />
          {label}
        </button>
      ))}
    </div>
  );
}
