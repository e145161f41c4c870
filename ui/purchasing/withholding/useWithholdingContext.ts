// Loads the withholding context of the invoice each time the dialog opens; a result that arrives
// after the dialog closed or moved to another invoice is dropped.
import { useEffect, useRef, useState } from "react";
import { loadWithholdingContext } from "./withholdingContext";
import type { WithholdingContext } from "./withholdingComputation";
import { failureText } from "../../host/failureText";

export interface WithholdingContextState {
  context: WithholdingContext | null;
  loading: boolean;
  loadError: string | null;
}

export function useWithholdingContext(open: boolean, invoiceId: number, onLoaded: (context: WithholdingContext) => void): WithholdingContextState {
  const [state, setState] = useState<WithholdingContextState>({ context: null, loading: false, loadError: null });
  // The defaults are applied by the latest callback; a new callback alone reloads nothing.
  const loaded = useRef(onLoaded);
  loaded.current = onLoaded;
  useEffect(() => {
    if (!open) return;
    let current = true;
    setState({ context: null, loading: true, loadError: null });
    loadWithholdingContext(invoiceId).then(
      (context) => {
        if (!current) return;
        loaded.current(context);
        setState({ context, loading: false, loadError: null });
      },
      (error: unknown) => {
        if (current) setState({ context: null, loading: false, loadError: failureText(error) });
      },
    );
    return () => {
      current = false;
    };
  }, [open, invoiceId]);
  return state;
}
