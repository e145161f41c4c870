// The payment of one supplier invoice: amount, date and how it is paid; the payment is booked as an
// expense linked to the invoice.
import { useEffect, useState } from "react";
import { toLocalIsoDate } from "../../../data/dates";
import { formatAmount } from "../../../data/money";
import { message as showMessage } from "../../../host/dialog";
import { Button, DecimalInput, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Label } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { paySupplierInvoice } from "../../../treasury/expenses/supplierInvoicePayments";
import { supplierInvoiceRest } from "../../../treasury/expenses/supplierInvoiceRest";
import { readPaymentAmount, restAmountText, type SupplierInvoiceListRow } from "../../services/supplierInvoiceList";
import { OutgoingPaymentFields } from "../../../treasury/screens/payments/OutgoingPaymentFields";
import { useBankAccounts } from "../../../treasury/screens/useBankAccounts";
import { validateOutgoingPayment, type OutgoingPaymentMethod } from "../../../treasury/screens/payments/outgoingPayment";
import { failureText } from "../../../host/failureText";

export interface SupplierInvoicePaymentDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  invoice: SupplierInvoiceListRow | null;
  onPaid: () => void;
}

export function SupplierInvoicePaymentDialog({ open, onOpenChange, invoice, onPaid }: SupplierInvoicePaymentDialogProps) {
  const accountsRead = useBankAccounts(open);
  const accounts = accountsRead.value;
  const [amount, setAmount] = useState("");
  const [date, setDate] = useState(toLocalIsoDate());
  const [method, setMethod] = useState<OutgoingPaymentMethod>("cash");
  const [accountId, setAccountId] = useState<number | "">("");
  const [ccb, setCcb] = useState("");
  const [reference, setReference] = useState("");
  const [echeance, setEcheance] = useState(toLocalIsoDate());
  const [recording, setRecording] = useState(false);

  useEffect(() => {
    if (!open || !invoice) return;
    const today = toLocalIsoDate();
    setDate(today);
    setAmount(restAmountText(invoice));
    setMethod("cash");
    setAccountId("");
    setCcb("");
    setReference("");
    setEcheance(today);
  }, [open, invoice]);

  const validate = async () => {
    if (!invoice) return;
    const value = readPaymentAmount(amount);
    if (value === null) {
      await showMessage("Montant invalide.");
      return;
    }
    const problem = validateOutgoingPayment(method, accountId, reference, echeance, ccb);
    if (problem) {
      await showMessage(problem);
      return;
    }
    const account = accounts.find((candidate) => candidate.id === accountId);
    setRecording(true);
    try {
      await paySupplierInvoice({
        supplier_invoice_id: invoice.id,
        amount: value,
        payment_date: date,
        type_reglement: method,
        ...(method === "cash"
          ? {}
          : {
              banque: account?.bank_name ?? null,
              ccb_num: ccb.trim() || null,
              reference: reference.trim(),
              echeance,
              bank_account_id: accountId === "" ? null : accountId,
            }),
      });
      onOpenChange(false);
      onPaid();
    } catch (error) {
      console.error("Failed to record supplier invoice payment:", error);
      await showMessage(failureText(error, "Impossible d'enregistrer le paiement."));
    } finally {
      setRecording(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-xl">
        <DialogHeader>
          <DialogTitle>Paiement facture fournisseur</DialogTitle>
          <DialogDescription>
            Même modes et validations que pour une dépense. Une dépense « reglement facture » sera créée automatiquement.
          </DialogDescription>
        </DialogHeader>
        {invoice && (
          <div className="space-y-1 rounded-md border p-3 text-sm">
            <p>Facture {invoice.document_number}</p>
            <p>Fournisseur {invoice.fournisseur_name}</p>
            <p>
              TTC {formatAmount(invoice.total_amount)} — payé {formatAmount(invoice.paid_amount)} — reste{" "}
              <strong className="text-red-600">{formatAmount(supplierInvoiceRest(invoice))}</strong>
            </p>
          </div>
        )}
        <div className="space-y-3">
          <div className="space-y-1">
            <Label htmlFor="supp-inv-pay-amount">Montant (TND) *</Label>
            <DecimalInput
              id="supp-inv-pay-amount"
              negative
              placeholder="0.000"
              value={amount}
              onChange={(event) => setAmount(event.target.value)}
            />
          </div>
          <div className="space-y-1">
            <Label htmlFor="supp-inv-pay-date">Date du paiement *</Label>
            <DatePicker id="supp-inv-pay-date" value={date} onChange={setDate} allowClear={false} />
          </div>
          <OutgoingPaymentFields
            method={method}
            onMethodChange={setMethod}
            bankAccounts={accounts}
            accountsRead={accountsRead}
            bankAccountId={accountId}
            onBankAccountIdChange={setAccountId}
            ccb={ccb}
            onCcbChange={setCcb}
            reference={reference}
            onReferenceChange={setReference}
            echeance={echeance}
            onEcheanceChange={setEcheance}
            fieldIdPrefix="supp-inv-pay"
          />
        </div>
        <DialogFooter>
          <Button type="button" variant="outline" disabled={recording} onClick={() => onOpenChange(false)}>
            Annuler
          </Button>
          <Button type="button" disabled={recording || !invoice} onClick={() => void validate()}>
            {recording ? "Enregistrement…" : "Valider"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
