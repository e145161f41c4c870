import type { ComponentProps } from "react";
import { mergeClassNames } from "./classNames";

export function Label({ className, ...props }: ComponentProps<"label">) {
  return (
    <label
      className={mergeClassNames(
        "text-sm font-medium leading-none peer-disabled:cursor-not-allowed peer-disabled:opacity-70",
        className,
      )}
      {...props}
    />
  );
}
