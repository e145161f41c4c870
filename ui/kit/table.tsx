import { useLayoutEffect, useRef, useState, type ComponentProps } from "react";
import { mergeClassNames } from "./classNames";

// The table scrolls sideways inside its own block, so a wide table never widens the page. Its
// scroll bar is a copy that stays at the bottom of the scrolling page while the table goes on
// below it (the block's own bar would sit under the last row, out of sight on a long list).
// `compact` is for a table of many columns (up to twelve at 1366 px with the sidebar open): smaller
// type, narrower cells, smaller row buttons.
export function Table({ className, ref, compact = false, ...props }: ComponentProps<"table"> & { compact?: boolean }) {
  const box = useRef<HTMLDivElement>(null);
  const bar = useRef<HTMLDivElement>(null);
  const [scrollWidth, setScrollWidth] = useState<number | null>(null);

  useLayoutEffect(() => {
    const block = box.current;
    if (!block || typeof ResizeObserver === "undefined") return;
    const measure = () => setScrollWidth(block.scrollWidth > block.clientWidth ? block.scrollWidth : null);
    const observer = new ResizeObserver(measure);
    observer.observe(block);
    if (block.firstElementChild) observer.observe(block.firstElementChild);
    measure();
    return () => observer.disconnect();
  }, []);

  const follow = (from: HTMLDivElement | null, to: HTMLDivElement | null) => {
    if (from && to && to.scrollLeft !== from.scrollLeft) to.scrollLeft = from.scrollLeft;
  };
  // A bar that has just appeared starts where the block already is.
  useLayoutEffect(() => follow(box.current, bar.current), [scrollWidth]);

  return (
    <div className="relative w-full">
      <div
        ref={box}
        data-table-block=""
        className="w-full overflow-auto [scrollbar-width:none] [&::-webkit-scrollbar]:hidden"
        onScroll={() => follow(box.current, bar.current)}
      >
        <table
          ref={ref}
          className={mergeClassNames(
            "w-full caption-bottom text-sm",
            compact && "text-xs [&_td]:px-1 [&_th]:px-1 [&_td_button]:size-7",
            className,
          )}
          {...props}
        />
      </div>
      {scrollWidth !== null && (
        <div
          ref={bar}
          aria-hidden="true"
          data-testid="table-scrollbar"
          className="sticky bottom-0 z-20 min-h-3 overflow-x-auto overflow-y-hidden bg-background"
          onScroll={() => follow(bar.current, box.current)}
        >
          <div style={{ width: scrollWidth, height: 1 }} />
        </div>
      )}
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
        "h-10 px-2 text-left align-middle font-medium text-muted-foreground [&:has([role=checkbox])]:pr-0",
        className,
      )}
      {...props}
    />
  );
}

// A right-aligned cell holds a figure (an amount, a quantity), which never wraps.
export function TableCell({ className, ...props }: ComponentProps<"td">) {
  return (
    <td
      className={mergeClassNames("px-2 py-3 align-middle [&.text-right]:whitespace-nowrap [&:has([role=checkbox])]:pr-0", className)}
      {...props}
    />
  );
}

// The row actions' column: it keeps to the right edge of the table's block when the table scrolls
// sideways, drawn over the cells that pass under it, and is as wide as its buttons.
const actionsColumn = "sticky right-0 z-10 w-px whitespace-nowrap bg-background text-right";

export function TableActionsHead({ className, children = "Actions", ...props }: ComponentProps<"th">) {
  return (
    <TableHead className={mergeClassNames(actionsColumn, className)} {...props}>
      {children}
    </TableHead>
  );
}

export function TableActionsCell({ className, children, ...props }: ComponentProps<"td">) {
  return (
    <TableCell
      className={mergeClassNames(
        actionsColumn,
        "[tr:hover>&]:bg-[color-mix(in_srgb,hsl(var(--muted))_50%,hsl(var(--background)))] [tr[data-state=selected]>&]:bg-muted",
        className,
      )}
      {...props}
    >
      <div className="flex items-center justify-end gap-1">{children}</div>
    </TableCell>
  );
}

// A long text cut to its column's width with an ellipsis, its whole text as the tooltip.
export function TruncatedText({ text, className }: { text: string; className?: string }) {
  return (
    <span className={mergeClassNames("block max-w-[14rem] truncate", className)} title={text}>
      {text}
    </span>
  );
}

// A code without blanks (a CCB's 20 digits) would hold its column as wide as itself: it wraps into
// lines of ten characters instead. An empty code shows "—".
export function CodeText({ text, className }: { text: string | null | undefined; className?: string }) {
  if (!text) return <>—</>;
  return <span className={mergeClassNames("inline-block w-[10ch] max-w-full break-all tabular-nums", className)}>{text}</span>;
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
