// The form state of the entry and exit dialogs: lines, date, error and the save run, reset when the
// dialog closes.
import { useEffect, useState } from "react";
import { toLocalIsoDate } from "../../../data/dates";
import { failureText } from "../../../host/failureText";
import { validateStockLineItems, type StockLineItem } from "./stockLines";

export interface StockGroupSave {
  /** Creates the group; the form passes the chosen date. */
  write: (date: string) => Promise<unknown>;
  logLine: string;
  fallback: string;
  onSaved: () => void;
}

export function useStockGroupForm(open: boolean, onClosed: () => void) {
  const [items, setItemsState] = useState<StockLineItem[]>([]);
  const [date, setDate] = useState(() => toLocalIsoDate());
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (open) return;
    setItemsState([]);
    setError("");
    setDate(toLocalIsoDate());
    onClosed();
    // onClosed only clears the dialog's own fields; closing is what matters.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  const setItems = (next: StockLineItem[]) => {
    setItemsState(next);
    setError("");
  };

  const save = async ({ write, logLine, fallback, onSaved }: StockGroupSave) => {
    const message = validateStockLineItems(items);
    if (message) {
      setError(message);
      return;
    }
    setSaving(true);
    try {
      await write(date);
      onSaved();
    } catch (failure) {
      console.error(logLine, failure);
      setError(failureText(failure, fallback));
    } finally {
      setSaving(false);
    }
  };

  return { items, setItems, date, setDate, error, saving, save };
}
