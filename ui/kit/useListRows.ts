// The rows of a list page: read on mount and on `reload` (./useRead.ts, whose failure the page
// shows where the rows would be with ./readFailure.tsx), and the confirmed deletion of one of them.
// How to use: pass a list function that keeps its identity (a service function) and the plural
// name of the listed things for the log.
import { useCallback } from "react";
import { confirmAction } from "../host/confirmAction";
import { message as showMessage } from "../host/dialog";
import { failureText } from "../host/failureText";
import { useRead } from "./useRead";

export interface ListRows<R> {
  rows: R[];
  /** The reason the last read failed, or null. */
  failure: string | null;
  /** While a read runs: the list says so rather than show what it held, or that it is empty. */
  loading: boolean;
  reload: () => Promise<void>;
  /** Asks `question`; on yes runs `remove` and reloads, a failure shown by its text or `failure`. */
  removeAfterConfirm: (question: string, remove: () => Promise<void>, failure?: string) => Promise<void>;
}

const NO_ROWS: never[] = [];

export function useListRows<R>(list: () => Promise<R[]>, things: string): ListRows<R> {
  const { value: rows, failure, loading, reload } = useRead<R[]>(list, NO_ROWS, things);

  const removeAfterConfirm = useRemoveAfterConfirm(reload, things);

  return { rows, failure, loading, reload, removeAfterConfirm };
}

/** Asks `question`; on yes runs `remove` and then `reload`, a failure shown by its text or `failure`. */
export function useRemoveAfterConfirm(reload: () => Promise<void>, things: string) {
  return useCallback(
    async (question: string, remove: () => Promise<void>, failure = "Erreur lors de la suppression.") => {
      if (!(await confirmAction(question))) return;
      try {
        await remove();
        await reload();
      } catch (error) {
        console.error(`Failed to delete one of the ${things}:`, error);
        await showMessage(failureText(error, failure));
      }
    },
    [reload, things],
  );
}
