import { useEffect, useState, type KeyboardEvent } from "react";
import { ChevronDown, ChevronLeft, ChevronRight, ChevronUp } from "lucide-react";
import { Button } from "../button";
import { mergeClassNames } from "../classNames";
import { firstOfMonth, MONTH_NAMES } from "./months";

export interface MonthYearPickerProps {
  currentMonth: Date;
  onSelect: (firstDayOfMonth: Date) => void;
}

// Leading digits as a base-10 whole number (leading blanks skipped); null when not a year of 1 or more.
function readYear(text: string): number | null {
  const year = Number.parseInt(text, 10);
  return Number.isFinite(year) && year >= 1 ? year : null;
}

export function MonthYearPicker({ currentMonth, onSelect }: MonthYearPickerProps) {
  const currentYear = currentMonth.getFullYear();
  const currentIndex = currentMonth.getMonth();
  const [year, setYear] = useState(currentYear);
  const [yearText, setYearText] = useState(String(currentYear));

  useEffect(() => {
    setYear(currentYear);
    setYearText(String(currentYear));
  }, [currentYear, currentIndex]);

  const moveYear = (delta: number) => {
    const next = year + delta;
    setYear(next);
    setYearText(String(next));
  };

  const commitYearText = () => {
    const typed = readYear(yearText);
    const next = typed ?? year;
    setYear(next);
    setYearText(String(next));
  };

  const onYearKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      commitYearText();
    } else if (event.key === "ArrowUp") {
      event.preventDefault();
      moveYear(1);
    } else if (event.key === "ArrowDown") {
      event.preventDefault();
      moveYear(-1);
    }
  };

  const today = new Date();
  return (
    <div className="w-[280px] space-y-3">
      <div className="flex items-center justify-between gap-1">
        <Button type="button" variant="ghost" size="icon" className="h-8 w-8" aria-label="Année précédente" onClick={() => moveYear(-1)}>
          <ChevronLeft />
        </Button>
        <div className="flex items-center gap-1">
          <input
            type="text"
            inputMode="numeric"
            aria-label="Année"
            className="h-8 w-16 rounded-md border border-input bg-background text-center text-sm font-semibold tabular-nums focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
            value={yearText}
            onChange={(event) => setYearText(event.target.value)}
            onBlur={commitYearText}
            onKeyDown={onYearKeyDown}
          />
          <div className="flex flex-col">
            <button
              type="button"
              aria-label="Année suivante"
              className="rounded-sm p-0.5 hover:bg-accent"
              onClick={() => moveYear(1)}
            >
              <ChevronUp className="h-3 w-3" />
            </button>
            <button
              type="button"
              aria-label="Année précédente"
              className="rounded-sm p-0.5 hover:bg-accent"
              onClick={() => moveYear(-1)}
            >
              <ChevronDown className="h-3 w-3" />
            </button>
          </div>
        </div>
        <Button type="button" variant="ghost" size="icon" className="h-8 w-8" aria-label="Année suivante" onClick={() => moveYear(1)}>
          <ChevronRight />
        </Button>
      </div>
      <div className="grid grid-cols-3 gap-2">
        {MONTH_NAMES.map((name, index) => {
          const isCurrent = year === currentYear && index === currentIndex;
          const isToday = !isCurrent && year === today.getFullYear() && index === today.getMonth();
          return (
            <Button
              key={index}
              type="button"
              variant={isCurrent ? "default" : "ghost"}
              size="sm"
              aria-pressed={isCurrent}
              className={mergeClassNames(isToday && "border border-primary text-primary")}
              onClick={() => onSelect(firstOfMonth(year, index))}
            >
              {name.slice(0, 3)}
            </Button>
          );
        })}
      </div>
    </div>
  );
}
