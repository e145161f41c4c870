import { useEffect, useState } from "react";
import { DayPicker } from "react-day-picker";
import { fr } from "react-day-picker/locale";
import { Calendar as CalendarIcon } from "lucide-react";
import { Button } from "../button";
import { Popover, PopoverContent, PopoverTrigger } from "../popover";
import { mergeClassNames } from "../classNames";
import { formatDate, parseStoredDate, toLocalIsoDate } from "../../data/dates";
import { DatePickerCaption } from "./DatePickerCaption";
import { MonthYearPicker } from "./MonthYearPicker";
import { DAY_GRID_BOUNDS, firstOfMonth, shiftMonth } from "./months";

export interface DatePickerProps {
  value: string;
  onChange: (value: string) => void;
  disabled?: boolean;
  className?: string;
  placeholder?: string;
  id?: string;
  allowClear?: boolean;
}

const STORED_DATE = /^\d{4}-\d{2}-\d{2}$/;

// Only a bare "YYYY-MM-DD" (blanks around allowed) selects a day; anything else selects nothing.
function selectedDate(value: string): Date | undefined {
  const text = value.trim();
  if (!STORED_DATE.test(text)) return undefined;
  return parseStoredDate(text) ?? undefined;
}

function monthOf(date: Date): Date {
  return firstOfMonth(date.getFullYear(), date.getMonth());
}

export function DatePicker({
  value,
  onChange,
  disabled = false,
  className,
  placeholder = "jj/mm/aaaa",
  id,
  allowClear = true,
}: DatePickerProps) {
  const selected = selectedDate(value);
  const [open, setOpen] = useState(false);
  const [mode, setMode] = useState<"days" | "months">("days");
  const [month, setMonth] = useState<Date>(() => monthOf(selected ?? new Date()));

  const selectedTime = selected?.getTime();
  useEffect(() => {
    if (selectedTime !== undefined) setMonth(monthOf(new Date(selectedTime)));
  }, [value, selectedTime]);

  const changeOpen = (next: boolean) => {
    setOpen(next);
    setMode("days");
  };
  const choose = (next: string) => {
    onChange(next);
    changeOpen(false);
  };

  return (
    <Popover open={open} onOpenChange={changeOpen}>
      <PopoverTrigger asChild>
        <Button
          id={id}
          type="button"
          variant="outline"
          disabled={disabled}
          className={mergeClassNames("h-10 w-full justify-start text-left font-normal", className)}
        >
          <CalendarIcon />
          {selected ? (
            <span className="truncate">{formatDate(selected)}</span>
          ) : (
            <span className="truncate text-muted-foreground">{placeholder}</span>
          )}
        </Button>
      </PopoverTrigger>
      <PopoverContent align="start" className="w-auto p-0" aria-label={mode === "days" ? "Calendrier" : "Choisir mois et année"}>
        <div className="p-3">
          {mode === "days" ? (
            <>
              <DatePickerCaption
                displayMonth={month}
                onPrev={() => setMonth(shiftMonth(month, -1))}
                onNext={() => setMonth(shiftMonth(month, 1))}
                onOpenPicker={() => setMode("months")}
              />
              <DayPicker
                mode="single"
                locale={fr}
                showOutsideDays
                hideNavigation
                month={month}
                onMonthChange={setMonth}
                selected={selected}
                onSelect={(_next, day, modifiers) => {
                  if (modifiers.selected) return;
                  choose(toLocalIsoDate(day));
                }}
                components={{ MonthCaption: () => <></> }}
                {...DAY_GRID_BOUNDS}
              />
            </>
          ) : (
            <div className="space-y-2">
              <div className="flex items-center justify-between">
                <span className="text-xs text-muted-foreground">Choisir mois et année</span>
                <Button
                  type="button"
                  variant="ghost"
                  size="icon"
                  className="h-7 w-7"
                  aria-label="Retour au calendrier"
                  onClick={() => setMode("days")}
                >
                  ✕
                </Button>
              </div>
              <MonthYearPicker
                currentMonth={month}
                onSelect={(first) => {
                  setMonth(first);
                  setMode("days");
                }}
              />
            </div>
          )}
        </div>
        <div className="flex items-center justify-between border-t px-3 py-2">
          <Button type="button" variant="ghost" size="sm" className="h-8" onClick={() => choose(toLocalIsoDate(new Date()))}>
            Aujourd&apos;hui
          </Button>
          {allowClear && (
            <Button type="button" variant="ghost" size="sm" className="h-8" onClick={() => choose("")}>
              Effacer
            </Button>
          )}
        </div>
      </PopoverContent>
    </Popover>
  );
}
