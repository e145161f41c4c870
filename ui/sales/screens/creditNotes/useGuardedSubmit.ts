import { useRef, useState } from "react";
import { failureText } from "../../../host/failureText";

// The save step of the credit-note dialogs: a refusal of the dialog's own checks is shown as the
// error; otherwise the service call runs once at a time (a second click while it runs does nothing,
// even before the disabled button is drawn), and its failure is logged and shown with the service's
// message, or the fixed text when it carries none.
export function useGuardedSubmit() {
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");
  const running = useRef(false);

  const submit = async (refusal: string | null, run: () => Promise<void>, failure: { log: string; fallback: string }) => {
    if (running.current) return;
    if (refusal) {
      setError(refusal);
      return;
    }
    setError("");
    running.current = true;
    setSaving(true);
    try {
      await run();
    } catch (caught) {
      console.error(failure.log, caught);
      setError(failureText(caught, failure.fallback));
    } finally {
      running.current = false;
      setSaving(false);
    }
  };

  return { saving, error, setError, submit };
}
