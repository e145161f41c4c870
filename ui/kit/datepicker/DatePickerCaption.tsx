import { ChevronDown, ChevronLeft, ChevronRight } from "lucide-react";
import { Button } from "../button";
import { fourDigitYear, isFirstMonth, isLastMonth, MONTH_NAMES } from "./months";

export interface DatePickerCaptionProps {
  displayMonth: Date;
  onPrev: () => void;
  onNext: () => void;
  onOpenPicker: () => void;
}

export function DatePickerCaption({ displayMonth, onPrev, onNext, onOpenPicker }: DatePickerCaptionProps) {
  return (
    <div className="flex items-center justify-between gap-1 px-1 pb-2">
      <Button type="button" variant="ghost" size="icon" className="h-8 w-8" aria-label="Mois précédent" disabled={isFirstMonth(displayMonth)} onClick={onPrev}>
        <ChevronLeft />
      </Button>
      <Button
        type="button"
        variant="ghost"
        className="h-8 gap-1 px-2 font-semibold"
        aria-label="Choisir mois et année"
        onClick={onOpenPicker}
      >
        {MONTH_NAMES[displayMonth.getMonth()]} {fourDigitYear(displayMonth.getFullYear())}
        <ChevronDown className="!size-3 opacity-60" />
      </Button>
      <Button type="button" variant="ghost" size="icon" className="h-8 w-8" aria-label="Mois suivant" disabled={isLastMonth(displayMonth)} onClick={onNext}>
        <ChevronRight />
      </Button>
    </div>
  );
}
