// What a screen shows where its data would be when the read failed: the reason, as the host sent it,
// and a button that reads again. A list that could not be read never looks empty, a figure never
// reads as zero: the user would take the screen at its word and type the documents again.
import { Children, type ReactNode } from "react";
import { Button } from "./button";
import { mergeClassNames } from "./classNames";
import { TableCell, TableRow } from "./table";

export interface ReadFailureProps {
  reason: string;
  onRetry: () => unknown;
  className?: string;
}

export function ReadFailure({ reason, onRetry, className }: ReadFailureProps) {
  return (
    <div role="alert" className={mergeClassNames("flex flex-col items-center gap-2 py-4 text-center text-sm", className)}>
      <p className="whitespace-pre-line text-destructive">{reason}</p>
      <Button type="button" variant="outline" size="sm" onClick={() => void onRetry()}>
        Réessayer
      </Button>
    </div>
  );
}

// Beside a default a screen offers without having read it (the company's default TVA rate): says
// that it could not be read, and why, so the value offered is not taken for the stored one.
export function DefaultRateFailure({ reason }: { reason: string }) {
  return (
    <span role="alert" className="block text-xs text-destructive">
      {`Le taux par défaut n'a pas pu être lu : ${reason}`}
    </span>
  );
}

export interface ListTableRowsProps {
  colSpan: number;
  /** The reason of the failed read, or null. */
  failure: string | null;
  onRetry: () => unknown;
  /** Shown in one row when the read succeeded with no row to show. */
  emptyText: ReactNode;
  /** Shown in one row in place of the rows while `loading` ("Chargement…" unless said). */
  loadingText?: string;
  loading?: boolean;
  emptyClassName?: string;
  /** The rows, one element each; none (an empty list, false or null) shows `emptyText`. */
  children: ReactNode;
}

function TextRow({ colSpan, className, children }: { colSpan: number; className?: string; children: ReactNode }) {
  return (
    <TableRow>
      <TableCell colSpan={colSpan} className={mergeClassNames("text-center text-muted-foreground", className)}>
        {children}
      </TableCell>
    </TableRow>
  );
}

// The body rows of a list's table: the failure when the read failed, else the loading text while
// it loads, else the empty text when there is no row, else the rows.
export function ListTableRows(props: ListTableRowsProps) {
  const { colSpan, failure, onRetry, emptyText, emptyClassName, loadingText = "Chargement…", loading = false, children } = props;
  if (failure !== null) {
    return (
      <TableRow>
        <TableCell colSpan={colSpan}>
          <ReadFailure reason={failure} onRetry={onRetry} />
        </TableCell>
      </TableRow>
    );
  }
  if (loading) return <TextRow colSpan={colSpan}>{loadingText}</TextRow>;
  if (Children.toArray(children).length === 0) {
    return (
      <TextRow colSpan={colSpan} className={emptyClassName}>
        {emptyText}
      </TextRow>
    );
  }
  return <>{children}</>;
}
