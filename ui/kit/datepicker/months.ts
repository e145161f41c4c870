export const MONTH_NAMES = [
  "Janvier",
  "Février",
  "Mars",
  "Avril",
  "Mai",
  "Juin",
  "Juillet",
  "Août",
  "Septembre",
  "Octobre",
  "Novembre",
  "Décembre",
] as const;

// The first day of a month, the year taken literally (Date's constructor would read 0–99 as 19xx).
export function firstOfMonth(year: number, monthIndex: number): Date {
  const date = new Date(2000, monthIndex, 1);
  date.setFullYear(year, monthIndex, 1);
  return date;
}

export function shiftMonth(date: Date, delta: number): Date {
  return firstOfMonth(date.getFullYear(), date.getMonth() + delta);
}

export function fourDigitYear(year: number): string {
  return String(year).padStart(4, "0");
}
