// The default TVA rate an editor shows beside "TVA %" and puts in its entry row, and why it could
// not be read when it could not.
//
// Use: `const { rate, failure } = useDefaultTva(isOpen, editId, (rate) => setEntry((e) => ({ ...e, tvaRate: String(rate) })))`.
// Each time the editor opens (or its `editId` changes while open) the setting is read again; when a
// rate comes back it becomes the default and `onRead` gets it. It starts at 19; a failed read keeps
// the rate and gives its reason in `failure` (null otherwise), for the editor to show beside it.
import { useEffect, useRef, useState } from "react";
import { failureText, READ_FAILED } from "../../../host/failureText";
import { INITIAL_TVA_RATE, loadDefaultTvaRate } from "./defaultTva";

export interface DefaultTva {
  rate: number;
  failure: string | null;
}

export function useDefaultTva(isOpen: boolean, editId: unknown, onRead: (rate: number) => void): DefaultTva {
  const [state, setState] = useState<DefaultTva>({ rate: INITIAL_TVA_RATE, failure: null });
  const onReadRef = useRef(onRead);
  onReadRef.current = onRead;
  useEffect(() => {
    if (!isOpen) return;
    let current = true;
    loadDefaultTvaRate().then(
      (read) => {
        if (!current) return;
        setState((previous) => ({ rate: read ?? previous.rate, failure: null }));
        if (read !== null) onReadRef.current(read);
      },
      (error: unknown) => {
        if (!current) return;
        console.error("Failed to read the default TVA rate:", error);
        setState((previous) => ({ ...previous, failure: failureText(error, READ_FAILED) }));
      },
    );
    return () => {
      current = false;
    };
  }, [isOpen, editId]);
  return state;
}
