// The rows of a list page: read on mount and on `reload`, and the confirmed deletion of one of
// them. How to use: pass a list function that keeps its identity (a service function) and the
// plural name of the listed things for the log.
import { useCallback, useEffect, useState } from "react";
import { confirmAction } from "../host/confirmAction";
import { message as showMessage } from "../host/dialog";

export interface ListRows<R> {
  rows: R[];
  reload: () => Promise<void>;
  /** Asks `question`; on yes runs `remove` and reloads, a failure shown by its message or `failure`. */
  removeAfterConfirm: (question: string, remove: () => Promise<void>, failure?: string) => Promise<void>;
}

export function useListRows<R>(list: () => Promise<R[]>, things: string): ListRows<R> {
  const [rows, setRows] = useState<R[]>([]);

  const reload = useCallback(async () => {
    try {
      setRows(await list());
    } catch (error) {
      console.error(`Failed to load ${things}:`, error);
    }
  }, [list, things]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const removeAfterConfirm = useCallback(
    async (question: string, remove: () => Promise<void>, failure = "Erreur lors de la suppression.") => {
      if (!(await confirmAction(question))) return;
      try {
        await remove();
        await reload();
      } catch (error) {
        console.error(`Failed to delete one of the ${things}:`, error);
        await showMessage((error instanceof Error && error.message) || failure);
      }
    },
    [reload, things],
  );

  return { rows, reload, removeAfterConfirm };
}
