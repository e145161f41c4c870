// Money received against one customer invoice: first the client's unapplied advance when there is
// some, else (or when declined) a payment in cash, cheque, transfer or bill of exchange. The services
// book the money and refresh the invoice's paid state; the dialog writes nothing itself.
import { useEffect, useState } from "react";
import { CreditCard, Wallet } from "lucide-react";
import { toLocalIsoDate } from "../../../data/dates";
import { readTypedAmount, typedNumberRefusal } from "../../../data/typedNumber";
import { amountLeft, exceeds, formatAmount, roundMoney, toMillimes } from "../../../data/money";
import { Button, DecimalInput, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Label } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { ReadFailure } from "../../../kit/readFailure";
import { failureText, READ_FAILED } from "../../../host/failureText";
import { applyAdvanceToInvoice, getAvailableAdvanceBalance } from "../../../treasury/payments/advances";
import { recordInvoicePayment } from "../../../treasury/payments/invoicePayments";
import { emptyIncomingPayment, validateIncomingPayment, type IncomingPaymentValue } from "../../../treasury/screens/payments/incomingPayment";
import { IncomingPaymentFields } from "../../../treasury/screens/payments/IncomingPaymentFields";
import { useBankAccounts } from "../../../treasury/screens/useBankAccounts";

export type InvoicePaymentStep = "avance-ask" | "avance-amount" | "payment";

export interface InvoicePaymentDialogProps {
  isOpen: boolean;
  onClose: () => void;
  onPaid: () => void;
  invoiceId: number;
  invoiceNumber: string;
  clientId: number;
  clientName: string;
  totalAmount: number;
  alreadyPaid: number;
}

// An amount field's text; empty counts as 0. Negatives are read so that the bounds below refuse
// them with their own message; an unreadable text is refused before (`typedNumberRefusal`).
const SIGNED = { negative: true };
const amountOf = (text: string) => readTypedAmount(text, SIGNED) ?? 0;

const amountText = (amount: number) => roundMoney(amount).toFixed(3);

export function InvoicePaymentDialog(props: InvoicePaymentDialogProps) {
  const { isOpen, onClose, onPaid, invoiceId, invoiceNumber, clientId, clientName, totalAmount, alreadyPaid } = props;
  const paid = roundMoney(alreadyPaid);
  // As the invoice's row shows it: the shown total less the shown paid amount.
  const rest = amountLeft(totalAmount, alreadyPaid);
  const [step, setStep] = useState<InvoicePaymentStep>("payment");
  const [available, setAvailable] = useState(0);
  const [advanceText, setAdvanceText] = useState("");
  const [paymentText, setPaymentText] = useState("");
  const [form, setForm] = useState<IncomingPaymentValue>(emptyIncomingPayment);
  const [date, setDate] = useState(toLocalIsoDate());
  const accounts = useBankAccounts(isOpen);
  const [loading, setLoading] = useState(true);
  // Why the client's advance could not be read: shown in place of the steps, which depend on it.
  const [readFailure, setReadFailure] = useState<string | null>(null);
  const [readRun, setReadRun] = useState(0);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");
  const maximum = roundMoney(Math.min(available, rest));

  useEffect(() => {
    if (!isOpen) return;
    let current = true;
    setLoading(true);
    setReadFailure(null);
    setError("");
    setDate(toLocalIsoDate());
    setForm(emptyIncomingPayment());
    const restDue = amountLeft(totalAmount, alreadyPaid);
    getAvailableAdvanceBalance(clientId)
      .then((advance) => {
        if (!current) return;
        setAvailable(advance);
        const k = roundMoney(Math.min(advance, restDue));
        setAdvanceText(k > 0 ? amountText(k) : "");
        setPaymentText(amountText(restDue));
        setStep(exceeds(advance, 0) && exceeds(restDue, 0) ? "avance-ask" : "payment");
      })
      .catch((failure: unknown) => {
        if (!current) return;
        console.error("Error loading advance balance:", failure);
        setReadFailure(failureText(failure, READ_FAILED));
        setStep("payment");
      })
      .finally(() => current && setLoading(false));
    return () => {
      current = false;
    };
  }, [isOpen, clientId, totalAmount, alreadyPaid, readRun]);

  const toPayment = () => {
    setPaymentText(amountText(rest));
    setStep("payment");
  };

  const applyAdvance = async () => {
    const unreadable = typedNumberRefusal(advanceText, SIGNED);
    if (unreadable) return setError(unreadable);
    const amount = amountOf(advanceText);
    if (toMillimes(amount) <= 0) return setError("Indiquez un montant d'avance positif.");
    if (exceeds(amount, maximum)) {
      return setError(`Le montant ne peut pas dépasser ${formatAmount(maximum)} (minimum entre avance disponible et reste dû).`);
    }
    setError("");
    setSaving(true);
    try {
      await applyAdvanceToInvoice({ invoiceId, amount, date });
      onPaid();
      onClose();
    } catch (failure) {
      console.error("Error applying advance:", failure);
      setError(failureText(failure, "Erreur lors de l'application de l'avance."));
    } finally {
      setSaving(false);
    }
  };

  const recordPayment = async () => {
    const unreadable = typedNumberRefusal(paymentText, SIGNED);
    if (unreadable) return setError(unreadable);
    const amount = amountOf(paymentText);
    if (toMillimes(amount) <= 0) return setError("Le montant doit être supérieur à 0");
    if (exceeds(amount, rest)) return setError(`Le montant ne peut pas dépasser le reste dû (${formatAmount(rest)})`);
    if (!date) return setError("La date du paiement est obligatoire.");
    const refusal = validateIncomingPayment(form);
    if (refusal) return setError(refusal);
    setError("");
    setSaving(true);
    const text = (value: string) => (value ? value : undefined);
    try {
      await recordInvoicePayment({
        invoiceId,
        clientId,
        clientName,
        invoiceNumber,
        amount,
        date,
        paymentMethod: form.method as Exclude<IncomingPaymentValue["method"], "">,
        reference: text(form.reference),
        bank: text(form.bank),
        dueDate: text(form.dueDate),
        ccb: text(form.ccb),
        bankAccountDestinationId: form.bankDestinationId === "" ? undefined : form.bankDestinationId,
      });
      onPaid();
      onClose();
    } catch (failure) {
      console.error("Error saving payment:", failure);
      setError(failureText(failure, "Erreur lors de l'enregistrement du paiement"));
    } finally {
      setSaving(false);
    }
  };

  const paymentAmount = amountOf(paymentText);
  const after = roundMoney(rest - paymentAmount);
  const advanceStep = step !== "payment";
  const title = step === "avance-ask" ? "Utiliser une avance ?" : step === "avance-amount" ? "Appliquer une avance" : "Ajouter un Règlement";
  const restDuePositive = toMillimes(rest) > 0;

  return (
    <Dialog open={isOpen} onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-[480px]">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            {advanceStep ? <Wallet className="text-amber-600" aria-hidden="true" /> : <CreditCard className="text-blue-600" aria-hidden="true" />}
            {title}
          </DialogTitle>
          <DialogDescription>
            Facture <span className="font-mono">{invoiceNumber}</span>
            {clientName ? ` — ${clientName}` : ""}
          </DialogDescription>
        </DialogHeader>
        {loading ? (
          <p className="text-muted-foreground">Chargement…</p>
        ) : readFailure !== null ? (
          <ReadFailure reason={readFailure} onRetry={() => setReadRun((run) => run + 1)} />
        ) : (
          <div className="space-y-4">
            <div className="grid grid-cols-3 gap-2 text-center text-sm">
              <div>
                <div className="text-muted-foreground">Total TTC</div>
                <div className="font-semibold">{formatAmount(totalAmount)}</div>
              </div>
              <div>
                <div className="text-muted-foreground">Déjà payé</div>
                <div className="font-semibold text-green-700">{formatAmount(paid)}</div>
              </div>
              <div>
                <div className="text-muted-foreground">Reste dû</div>
                <div className="font-semibold text-red-600">{formatAmount(rest)}</div>
              </div>
            </div>

            {step === "avance-ask" && (
              <div className="space-y-1 rounded-md border border-amber-200 bg-amber-50 p-3 text-sm text-amber-900">
                <p>
                  Ce client dispose de <strong>{formatAmount(available)}</strong> d'avance disponible.
                </p>
                <p>
                  Reste à payer sur cette facture : <strong>{formatAmount(rest)}</strong>
                </p>
              </div>
            )}

            {step === "avance-amount" && (
              <>
                <div className="space-y-1 rounded-md border border-amber-200 bg-amber-50 p-3 text-sm text-amber-900">
                  <div className="flex justify-between">
                    <span>Avance disponible</span>
                    <span>{formatAmount(available)}</span>
                  </div>
                  <div className="flex justify-between">
                    <span>Reste dû facture</span>
                    <span>{formatAmount(rest)}</span>
                  </div>
                  <div className="flex justify-between border-t border-amber-200 pt-1 font-semibold">
                    <span>Maximum applicable</span>
                    <span data-testid="advance-maximum">{formatAmount(maximum)}</span>
                  </div>
                </div>
                <div className="space-y-1">
                  <Label htmlFor="avance-amount">Montant d'avance à appliquer (TND) *</Label>
                  <DecimalInput
                    id="avance-amount"
                    negative
                    value={advanceText}
                    onChange={(event) => setAdvanceText(event.target.value)}
                  />
                </div>
                <div className="space-y-1">
                  <Label htmlFor="avance-date">Date *</Label>
                  <DatePicker id="avance-date" value={date} onChange={setDate} allowClear={false} />
                </div>
              </>
            )}

            {step === "payment" && (
              <>
                <div className="space-y-1">
                  <Label htmlFor="pay-amount">Montant du paiement (TND) *</Label>
                  <DecimalInput
                    id="pay-amount"
                    negative
                    value={paymentText}
                    onChange={(event) => setPaymentText(event.target.value)}
                  />
                </div>
                {toMillimes(paymentAmount) > 0 && toMillimes(paymentAmount) <= toMillimes(rest) && (
                  <p className="text-sm">
                    Solde restant après ce paiement :{" "}
                    <span className={toMillimes(after) > 0 ? "font-semibold text-amber-700" : "font-semibold text-green-700"}>
                      {formatAmount(after)}
                    </span>
                  </p>
                )}
                <div className="space-y-1">
                  <Label htmlFor="pay-date">Date du paiement *</Label>
                  <DatePicker id="pay-date" value={date} onChange={setDate} allowClear={false} />
                </div>
                <IncomingPaymentFields value={form} onChange={setForm} bankAccounts={accounts.value} accountsRead={accounts} tone="blue" />
              </>
            )}

            {error && (
              <p className="rounded-md border border-red-200 bg-red-50 p-2 text-sm text-red-700" role="alert">
                {error}
              </p>
            )}
          </div>
        )}
        <DialogFooter>
          {step === "avance-ask" && (
            <>
              <Button variant="outline" onClick={onClose} disabled={saving}>
                Annuler
              </Button>
              <Button variant="outline" onClick={toPayment} disabled={saving || !restDuePositive}>
                Non, payer autrement
              </Button>
              <Button onClick={() => setStep("avance-amount")} disabled={saving}>
                Utiliser une avance
              </Button>
            </>
          )}
          {step === "avance-amount" && (
            <>
              <Button variant="outline" onClick={() => setStep("avance-ask")} disabled={saving}>
                Retour
              </Button>
              <Button onClick={() => void applyAdvance()} disabled={saving}>
                {saving ? "Application…" : "Appliquer l'avance"}
              </Button>
            </>
          )}
          {step === "payment" && (
            <>
              <Button variant="outline" onClick={onClose} disabled={saving}>
                Annuler
              </Button>
              <Button onClick={() => void recordPayment()} disabled={saving || loading || readFailure !== null || !restDuePositive}>
                {saving ? "Enregistrement..." : "Enregistrer le paiement"}
              </Button>
            </>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
