// What a settings card shows of a read: its failure with "Réessayer" where the figures would be,
// "Chargement…" until its first answer, then the content drawn from that answer.
import type { ReactNode } from "react";
import { ReadFailure } from "../../kit/readFailure";
import type { Read } from "../../kit/useRead";

export interface ReadShownProps<T> {
  read: Read<T | null>;
  children: (value: T) => ReactNode;
}

export function ReadShown<T>({ read, children }: ReadShownProps<T>) {
  if (read.failure !== null) return <ReadFailure reason={read.failure} onRetry={read.reload} className="items-start" />;
  if (read.value === null) return <p className="text-sm text-muted-foreground">Chargement…</p>;
  return <>{children(read.value)}</>;
}
