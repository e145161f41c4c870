import type { ComponentProps } from "react";
import { mergeClassNames } from "./classNames";

// A native select styled like the kit's inputs.
export function NativeSelect({ className, ...props }: ComponentProps<"select">) {
  return (
    <select
      className={mergeClassNames(
        "flex h-10 w-full rounded-md border border-input bg-background px-3 py-2 text-sm focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring",
        className,
      )}
      {...props}
    />
  );
}
