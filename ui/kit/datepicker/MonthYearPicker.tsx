import { useEffect, useId, useState, type KeyboardEvent } from "react";
import { ChevronDown, ChevronLeft, ChevronRight, ChevronUp } from "lucide-react";
import { readTypedYear } from "../../data/dates";
import { Button } from "../button";
import { mergeClassNames } from "../classNames";
import { FieldRefusal } from "../fieldRefusal";
import { clampYear, firstOfMonth, MONTH_NAMES } from "./months";

export interface MonthYearPickerProps {
  currentMonth: Date;
  onSelect: (firstDayOfMonth: Date) => void;
}

export function MonthYearPicker({ currentMonth, onSelect }: MonthYearPickerProps) {
  const currentYear = currentMonth.getFullYear();
  const currentIndex = currentMonth.getMonth();
  const [year, setYear] = useState(currentYear);
  const [yearText, setYearText] = useState(String(currentYear));
  // Why the text last read was not taken as a year; cleared by the next change of the year.
  const [refusal, setRefusal] = useState<string | null>(null);
  const refusalId = `${useId()}-refusal`;

  useEffect(() => {
    setYear(currentYear);
    setYearText(String(currentYear));
    setRefusal(null);
  }, [currentYear, currentIndex]);

  const moveYear = (delta: number) => {
    const next = clampYear(year + delta);
    setYear(next);
    setYearText(String(next));
    setRefusal(null);
  };

  // The typed text read by the date rule; a text naming no year puts the browsed year back.
  const commitYearText = () => {
    const typed = readTypedYear(yearText);
    const next = typed !== null && "year" in typed ? typed.year : year;
    setYear(next);
    setYearText(String(next));
    setRefusal(typed !== null && "refusal" in typed ? typed.refusal : null);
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

  const atFirst = clampYear(year - 1) === year;
  const atLast = clampYear(year + 1) === year;
  const today = new Date();
  return (
    <div className="w-[280px] space-y-3">
      <div className="flex items-center justify-between gap-1">
        <Button type="button" variant="ghost" size="icon" className="h-8 w-8" aria-label="Année précédente" disabled={atFirst} onClick={() => moveYear(-1)}>
          <ChevronLeft />
        </Button>
        <div className="flex items-center gap-1">
          <input
            type="text"
            inputMode="numeric"
            aria-label="Année"
            aria-invalid={refusal !== null || undefined}
            aria-describedby={refusal !== null ? refusalId : undefined}
            className="h-8 w-16 rounded-md border border-input bg-background text-center text-sm font-semibold tabular-nums focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
            value={yearText}
            onChange={(event) => {
              setYearText(event.target.value);
              setRefusal(null);
            }}
            onBlur={commitYearText}
            onKeyDown={onYearKeyDown}
          />
          <div className="flex flex-col">
            <button
              type="button"
              aria-label="Année suivante"
              disabled={atLast}
              className="rounded-sm p-0.5 hover:bg-accent disabled:opacity-50"
              onClick={() => moveYear(1)}
            >
              <ChevronUp className="h-3 w-3" />
            </button>
            <button
              type="button"
              aria-label="Année précédente"
              disabled={atFirst}
              className="rounded-sm p-0.5 hover:bg-accent disabled:opacity-50"
              onClick={() => moveYear(-1)}
            >
              <ChevronDown className="h-3 w-3" />
            </button>
          </div>
        </div>
        <Button type="button" variant="ghost" size="icon" className="h-8 w-8" aria-label="Année suivante" disabled={atLast} onClick={() => moveYear(1)}>
          <ChevronRight />
        </Button>
      </div>
      {refusal !== null ? <FieldRefusal id={refusalId}>{refusal}</FieldRefusal> : null}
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
