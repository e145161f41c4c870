// The default TVA rate an editor shows beside "TVA %" and puts in its entry row.
//
// Use: `const defaultTva = useDefaultTva(isOpen, editId, (rate) => setEntry((e) => ({ ...e, tvaRate: String(rate) })))`.
// Each time the editor opens (or its `editId` changes while open) the setting is read again; when a
// rate comes back it becomes the default and `onRead` gets it. It starts at 19.
import { useEffect, useRef, useState } from "react";
import { INITIAL_TVA_RATE, readDefaultTvaRate } from "./defaultTva";

export function useDefaultTva(isOpen: boolean, editId: unknown, onRead: (rate: number) => void): number {
  const [rate, setRate] = useState(INITIAL_TVA_RATE);
  const onReadRef = useRef(onRead);
  onReadRef.current = onRead;
  useEffect(() => {
    if (!isOpen) return;
    let current = true;
    void readDefaultTvaRate().then((read) => {
      if (!current || read === null) return;
      setRate(read);
      onReadRef.current(read);
    });
    return () => {
      current = false;
    };
  }, [isOpen, editId]);
  return rate;
}
