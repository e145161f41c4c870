import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

// Joins conditional class values and drops the utility classes that a later one overrides.
export function mergeClassNames(...values: ClassValue[]): string {
  return twMerge(clsx(values));
}
