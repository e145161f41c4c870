import { useCallback, useEffect, useState } from "react";
import { formatDate, toLocalIsoDate } from "../../../data/dates";
import { typedNumberRefusal } from "../../../data/typedNumber";
import { formatAmount } from "../../../data/money";
import { Button, DecimalInput, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Label } from "../../../kit";
import { mergeClassNames } from "../../../kit/classNames";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { ReadFailure } from "../../../kit/readFailure";
import { useRead } from "../../../kit/useRead";
import type { CreditNoteRecord } from "../../services/creditNotes";
import { attachCreditNoteToInvoice, listOpenInvoicesForClient, type OpenInvoiceRecord } from "../../services/creditNoteRefunds";
import { attachAmountRefusal, attachMaximum, SIGNED_AMOUNT, typedAmount } from "./creditNoteActions";
import { ErrorBox } from "./dialogParts";
import { useGuardedSubmit } from "./useGuardedSubmit";

export interface CreditNoteAttachDialogProps {
  isOpen: boolean;
  onClose: () => void;
  onAttached: () => void;
  creditNote: CreditNoteRecord | null;
}

const NO_INVOICES: OpenInvoiceRecord[] = [];

// Uses available value of a credit note as a payment of another unpaid invoice of its client.
export function CreditNoteAttachDialog({ isOpen, onClose, onAttached, creditNote }: CreditNoteAttachDialogProps) {
  const clientId = isOpen ? creditNote?.client_id : undefined;
  const readInvoices = useCallback(async () => (clientId === undefined ? NO_INVOICES : listOpenInvoicesForClient(clientId)), [clientId]);
  const invoicesRead = useRead(readInvoices, NO_INVOICES, "open invoices");
  const { value: invoices, loading } = invoicesRead;
  const [selected, setSelected] = useState<OpenInvoiceRecord | null>(null);
  const [amount, setAmount] = useState("0");
  const [date, setDate] = useState(() => toLocalIsoDate());
  const { saving, error, setError, submit } = useGuardedSubmit();

  useEffect(() => {
    if (!isOpen || !creditNote) return;
    setSelected(null);
    setAmount("0");
    setDate(toLocalIsoDate());
    setError("");
  }, [isOpen, creditNote, setError]);

  if (!creditNote) return null;
  const available = creditNote.available_amount;
  const maximum = selected ? attachMaximum(available, selected.reste) : 0;

  const choose = (invoice: OpenInvoiceRecord) => {
    setSelected(invoice);
    setAmount(String(attachMaximum(available, invoice.reste)));
  };

  const attach = async () => {
    if (!selected) return;
    const value = typedAmount(amount);
    await submit(
      typedNumberRefusal(amount, SIGNED_AMOUNT) ?? attachAmountRefusal(value, maximum),
      async () => {
        await attachCreditNoteToInvoice({ creditNoteId: creditNote.id, targetInvoiceId: selected.id, amount: value, date });
        onAttached();
        onClose();
      },
      { log: "Failed to attach credit note:", fallback: "Erreur lors de l'attache." },
    );
  };

  return (
    <Dialog open={isOpen} onOpenChange={(next) => !next && !saving && onClose()}>
      <DialogContent className="max-w-lg">
        <DialogHeader>
          <DialogTitle>Attacher l'avoir à une facture</DialogTitle>
          <DialogDescription>
            Avoir <span className="font-mono">{creditNote.document_number}</span> — Disponible : {formatAmount(available)}
            <br />
            {`Client : ${creditNote.client_name}`}
          </DialogDescription>
        </DialogHeader>
        <div className="space-y-3">
          <div className="space-y-1">
            <Label>Facture cible (impayée du même client) *</Label>
            {invoicesRead.failure !== null ? (
              <ReadFailure reason={invoicesRead.failure} onRetry={invoicesRead.reload} />
            ) : loading ? (
              <p className="text-sm text-muted-foreground">Chargement...</p>
            ) : invoices.length === 0 ? (
              <div className="rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-800" role="status">
                Aucune facture impayée pour ce client.
              </div>
            ) : (
              <div className="max-h-60 space-y-1 overflow-y-auto" role="list">
                {invoices.map((invoice) => (
                  <div key={invoice.id} role="listitem">
                    <button
                      type="button"
                      aria-pressed={selected?.id === invoice.id}
                      onClick={() => choose(invoice)}
                      className={mergeClassNames(
                        "w-full rounded-md border p-2 text-left text-sm",
                        selected?.id === invoice.id ? "border-blue-600 bg-blue-50" : "border-input hover:bg-muted",
                      )}
                    >
                      <div className="flex justify-between">
                        <span className="font-mono">{invoice.document_number}</span>
                        <span className="text-xs">{formatDate(invoice.date)}</span>
                      </div>
                      <div className="flex justify-between">
                        <span>
                          {`Total ${formatAmount(invoice.total_amount)} • Payé `}
                          <span className="text-green-700">{formatAmount(invoice.paid_amount)}</span>
                        </span>
                        <span className="font-medium text-red-700">{`Reste ${formatAmount(invoice.reste)}`}</span>
                      </div>
                    </button>
                  </div>
                ))}
              </div>
            )}
          </div>
          {selected && (
            <>
              <div className="space-y-1">
                <Label htmlFor="cn-attach-amount">Montant à appliquer (TND) *</Label>
                <DecimalInput
                  id="cn-attach-amount"
                  negative
                  value={amount}
                  onChange={(event) => setAmount(event.target.value)}
                />
                <p className="text-xs text-muted-foreground">
                  {`Max applicable : ${formatAmount(maximum)} (min entre disponible avoir ${formatAmount(available)} et reste à payer ${formatAmount(selected.reste)}).`}
                </p>
              </div>
              <div className="space-y-1">
                <Label htmlFor="cn-attach-date">Date *</Label>
                <DatePicker id="cn-attach-date" value={date} onChange={setDate} allowClear={false} />
              </div>
            </>
          )}
          <ErrorBox error={error} />
        </div>
        <DialogFooter>
          <Button variant="outline" disabled={saving} onClick={onClose}>
            Annuler
          </Button>
          <Button disabled={!selected || saving} onClick={() => void attach()}>
            {saving ? "Enregistrement..." : "Attacher"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
