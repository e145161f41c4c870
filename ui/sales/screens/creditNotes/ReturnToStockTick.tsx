import { noReturnReason, typedQuantity, type CreditNoteEditorLine } from "./creditNoteLines";

interface ReturnToStockTickProps {
  line: CreditNoteEditorLine;
  // Units a save would take back into stock for the line (returnsOf).
  returned: number;
  onChange: (returnToStock: boolean) => void;
}

// The "Retour au stock" tick of a goods line: disabled, with the reason beside it, where nothing of
// the article can come back; with the bound beside it where the ticked line would bring back less
// than its quantity, since no return exceeds what left the stock for the invoice.
export function ReturnToStockTick({ line, returned, onChange }: ReturnToStockTickProps) {
  const reason = noReturnReason(line);
  const limited = reason === null && line.return_to_stock && typedQuantity(line.qty_input) > returned;
  const note = reason ?? (limited ? `Retour limité à ${returned}` : null);
  const noteId = `cn-return-note-${line.invoice_item_id}`;
  return (
    <div className="flex items-center gap-2">
      <input
        type="checkbox"
        aria-label={`Retour au stock ${line.product_name}`}
        aria-describedby={note === null ? undefined : noteId}
        checked={line.return_to_stock && reason === null}
        disabled={reason !== null}
        onChange={(event) => onChange(event.target.checked)}
      />
      {note !== null && (
        <span id={noteId} className={limited ? "text-xs text-amber-700" : "text-xs text-muted-foreground"}>
          {note}
        </span>
      )}
    </div>
  );
}
