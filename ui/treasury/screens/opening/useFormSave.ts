import { useEffect, useRef, useState } from "react";
import { failureText } from "../../../host/failureText";

const SUCCESS_SHOWN_MS = 4000;
const CLOSE_AFTER_MS = 300;

// Saving, the error and success boxes, and their timers: a recording shows its success for 4 s and
// calls `onSaved` at once; a change calls it 300 ms after its success shows.
export function useFormSave(editing: boolean, onSaved: () => void, failureLog: string) {
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");
  const [success, setSuccess] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const save = async (check: () => string | null, send: () => Promise<unknown>, reset: () => void) => {
    const refusal = check();
    if (refusal) {
      setError(refusal);
      return;
    }
    setError("");
    setSaving(true);
    try {
      await send();
      setSuccess(true);
      clearTimeout(timer.current);
      if (editing) {
        timer.current = setTimeout(onSaved, CLOSE_AFTER_MS);
      } else {
        reset();
        onSaved();
        timer.current = setTimeout(() => setSuccess(false), SUCCESS_SHOWN_MS);
      }
    } catch (failure) {
      console.error(failureLog, failure);
      setError(failureText(failure, "Erreur lors de l'enregistrement."));
    } finally {
      setSaving(false);
    }
  };
  return { saving, error, success, save };
}
