import type { ComponentProps } from "react";
import { mergeClassNames } from "./classNames";

// The table scrolls inside its own block, so a wide table never widens the page.
export function Table({ className, ref, ...props }: ComponentProps<"table">) {
  return (
    <div className="relative w-full overflow-auto">
      <table ref={ref} className={mergeClassNames("w-full caption-bottom text-sm", className)} {...props} />
    </div>
  );
}

export function TableHeader({ className, ...props }: ComponentProps<"thead">) {
  return <thead className={mergeClassNames("[&_tr]:border-b", className)} {...props} />;
}

export function TableBody({ className, ...props }: ComponentProps<"tbody">) {
  return <tbody className={mergeClassNames("[&_tr:last-child]:border-0", className)} {...props} />;
}

export function TableFooter({ className, ...props }: ComponentProps<"tfoot">) {
  return (
    <tfoot
      className={mergeClassNames("border-t bg-muted/50 font-medium [&>tr]:last:border-b-0", className)}
      {...props}
    />
  );
}

export function TableRow({ className, ...props }: ComponentProps<"tr">) {
  return (
    <tr
      className={mergeClassNames("border-b transition-colors hover:bg-muted/50 data-[state=selected]:bg-muted", className)}
      {...props}
    />
  );
}

export function TableHead({ className, ...props }: ComponentProps<"th">) {
  return (
    <th
      className={mergeClassNames(
        "h-12 px-4 text-left align-middle font-medium text-muted-foreground [&:has([role=checkbox])]:pr-0",
        className,
      )}
      {...props}
    />
  );
}

export function TableCell({ className, ...props }: ComponentProps<"td">) {
  return (
    <td className={mergeClassNames("p-4 align-middle [&:has([role=checkbox])]:pr-0", className)} {...props} />
  );
}

export function TableCaption({ className, ...props }: ComponentProps<"caption">) {
  return <caption className={mergeClassNames("mt-4 text-sm text-muted-foreground", className)} {...props} />;
}

// Stands for rows left unrendered in a windowed body: it keeps their height and is hidden from
// assistive technologies, which count the rows through `aria-rowcount` and `aria-rowindex`.
export function TableSpacerRow({ height, colSpan }: { height: number; colSpan: number }) {
  if (height <= 0) return null;
  return (
    <tr aria-hidden="true" style={{ height }}>
      <td colSpan={colSpan} className="p-0" />
    </tr>
  );
}

// The tick box of a selectable row, whose own click also toggles it: the box's click stays its own,
// so one click toggles once.
export function RowSelectCell({ label, checked, onToggle }: { label: string; checked: boolean; onToggle: () => void }) {
  return (
    <TableCell>
      <input
        type="checkbox"
        aria-label={label}
        checked={checked}
        onClick={(event) => event.stopPropagation()}
        onChange={onToggle}
      />
    </TableCell>
  );
}
