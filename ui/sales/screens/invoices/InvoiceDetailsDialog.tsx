// One invoice as the invoices page opens it: lines, the delivery notes behind it and what they
// delivered, the stored totals, what was paid and how, and the way to a new payment.
import { useCallback, useEffect, useState, type ReactNode } from "react";
import { CheckCircle2, Clock, CreditCard, FileText, Receipt, Truck } from "lucide-react";
import { formatDate } from "../../../data/dates";
import { formatAmount } from "../../../data/money";
import { mergeClassNames } from "../../../kit/classNames";
import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle, Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "../../../kit";
import { ReadFailure } from "../../../kit/readFailure";
import { failureText, READ_FAILED } from "../../../host/failureText";
import { paymentMethodLabel } from "../../../treasury/screens/payments/reglementFilters";
import { loadInvoiceDetails, type InvoiceDetails } from "../../services/invoiceChanges";
import { statusLabelOf } from "../common/statusBadge";
import {
  deliveryNoteStatusLabel,
  invoicePaymentFigures,
  invoiceStatusBadges,
  invoiceStatusPillClasses,
  paymentCountsForInvoice,
} from "./invoiceLabels";
import { InvoicePaymentDialog } from "./InvoicePaymentDialog";

export interface InvoiceDetailsDialogProps {
  isOpen: boolean;
  onClose: () => void;
  invoiceId: number | null;
  onPaymentAdded: () => void;
}

function TypePill({ payment }: { payment: Record<string, unknown> }) {
  if (payment.payment_method === "avance") {
    const order = String(payment.order_number ?? "");
    return <span className="rounded-full bg-amber-100 px-2 py-0.5 text-xs text-amber-800">{order ? `Apurement Avance (${order})` : "Apurement Avance"}</span>;
  }
  if (payment.type === "reglement_impaye") return <span className="rounded-full bg-violet-100 px-2 py-0.5 text-xs text-violet-800">Apurement impayé</span>;
  return <span className="rounded-full bg-blue-100 px-2 py-0.5 text-xs text-blue-800">Règlement</span>;
}

const Line = ({ label, children, className }: { label: string; children: ReactNode; className?: string }) => (
  <div className={mergeClassNames("flex justify-between gap-4", className)}>
    <span>{label}</span>
    <span>{children}</span>
  </div>
);

export function InvoiceDetailsDialog({ isOpen, onClose, invoiceId, onPaymentAdded }: InvoiceDetailsDialogProps) {
  const [details, setDetails] = useState<InvoiceDetails | null>(null);
  const [loading, setLoading] = useState(false);
  // Why the details could not be read, shown in their place instead of a waiting text that never ends.
  const [failure, setFailure] = useState<string | null>(null);
  const [paying, setPaying] = useState(false);

  const load = useCallback(async (id: number) => {
    setLoading(true);
    try {
      const loaded = await loadInvoiceDetails(id);
      if (loaded) setDetails(loaded);
      setFailure(null);
    } catch (error) {
      console.error("Error loading invoice details:", error);
      setFailure(failureText(error, READ_FAILED));
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    if (isOpen && invoiceId !== null) void load(invoiceId);
  }, [isOpen, invoiceId, load]);

  const invoice = details?.invoice.id === invoiceId ? details.invoice : null;
  const figures = invoice && details ? invoicePaymentFigures(details.payments, invoice.total_amount, invoice.paid_amount) : null;
  const status = invoice ? statusLabelOf(invoiceStatusBadges, invoice.status) : null;

  return (
    <Dialog open={isOpen} onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-[820px]">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <FileText aria-hidden="true" />
            {invoice ? invoice.document_number : failure !== null ? "Facture" : "Chargement..."}
          </DialogTitle>
          <DialogDescription asChild>
            <div className="flex items-center gap-2">
              {invoice && status && figures && (
                <>
                  <span>{invoice.client_name}</span>
                  <span>·</span>
                  <span>{formatDate(invoice.date)}</span>
                  <span
                    className={mergeClassNames(
                      "inline-flex items-center gap-1 rounded-full px-2 py-0.5 text-xs",
                      invoiceStatusPillClasses[String(invoice.status)] ?? "bg-slate-100 text-slate-700",
                    )}
                    data-testid="details-status"
                  >
                    {figures.fullyPaid ? <CheckCircle2 className="h-3 w-3" aria-hidden="true" /> : <Clock className="h-3 w-3" aria-hidden="true" />}
                    {status.label}
                  </span>
                </>
              )}
            </div>
          </DialogDescription>
        </DialogHeader>
        {failure !== null && invoiceId !== null ? (
          <ReadFailure reason={failure} onRetry={() => load(invoiceId)} />
        ) : loading || !invoice || !details || !figures ? (
          <p className="text-muted-foreground">Chargement...</p>
        ) : (
          <div className="space-y-5 text-sm">
            <section className="space-y-2">
              <h3 className="font-semibold">Lignes d'article</h3>
              <Table>
                <TableHeader>
                  <TableRow>
                    <TableHead>Article</TableHead>
                    <TableHead>Qté</TableHead>
                    <TableHead>Prix HT</TableHead>
                    <TableHead>TVA %</TableHead>
                    <TableHead>Total HT</TableHead>
                  </TableRow>
                </TableHeader>
                <TableBody>
                  {details.lines.length === 0 ? (
                    <TableRow>
                      <TableCell colSpan={5} className="text-center text-muted-foreground">
                        Aucun article
                      </TableCell>
                    </TableRow>
                  ) : (
                    details.lines.map((line) => (
                      <TableRow key={line.id}>
                        <TableCell>{line.product_name}</TableCell>
                        <TableCell>{line.quantity}</TableCell>
                        <TableCell>{formatAmount(line.unit_price)}</TableCell>
                        <TableCell>
                          <span className="rounded-full bg-blue-100 px-2 py-0.5 text-xs text-blue-700">{`${line.tva_rate}%`}</span>
                        </TableCell>
                        <TableCell>{formatAmount(line.total)}</TableCell>
                      </TableRow>
                    ))
                  )}
                </TableBody>
              </Table>
            </section>

            <section className="space-y-2">
              <h3 className="flex items-center gap-2 font-semibold">
                <Truck className="h-4 w-4" aria-hidden="true" />
                Bons de livraison liés
              </h3>
              {details.deliveryNotes.length === 0 ? (
                <p className="text-muted-foreground">Aucun bon de livraison lié à cette facture.</p>
              ) : (
                details.deliveryNotes.map((note) => (
                  <div key={note.id} className="flex justify-between rounded border px-2 py-1">
                    <span className="font-mono">{note.document_number}</span>
                    <span>{`${formatDate(note.date)} — ${deliveryNoteStatusLabel(note.status)}`}</span>
                  </div>
                ))
              )}
              {details.lines.length > 0 && (
                <Table aria-label="Quantités livrées">
                  <TableHeader>
                    <TableRow>
                      <TableHead>Article</TableHead>
                      <TableHead>Qté facturée</TableHead>
                      <TableHead>Livré (cumul BL)</TableHead>
                    </TableRow>
                  </TableHeader>
                  <TableBody>
                    {details.lines.map((line) => (
                      <TableRow key={line.id}>
                        <TableCell>{line.product_name}</TableCell>
                        <TableCell>{line.quantity}</TableCell>
                        <TableCell>{details.delivered.get(Number(line.product_id)) ?? 0}</TableCell>
                      </TableRow>
                    ))}
                  </TableBody>
                </Table>
              )}
            </section>

            <div className="grid grid-cols-2 gap-4">
              <section className="space-y-1 rounded-md border p-3" aria-label="Récapitulatif">
                <h3 className="font-semibold">Récapitulatif</h3>
                <Line label="Sous-total HT :">{formatAmount(invoice.subtotal)}</Line>
                <Line label={`TVA (${(Number(invoice.tva_rate) * 100).toFixed(1)}%) :`} className="text-amber-700">
                  {formatAmount(invoice.tva_amount)}
                </Line>
                <Line label="Timbre Fiscal :">{formatAmount(invoice.timbre_fiscal ?? 1)}</Line>
                <Line label="Total TTC :" className="font-bold text-blue-700">
                  {formatAmount(invoice.total_amount)}
                </Line>
              </section>
              <section className="space-y-1 rounded-md border p-3" aria-label="Paiements">
                <h3 className="font-semibold">Paiements</h3>
                {figures.advanceApplied > 0 && (
                  <Line label="Avance appliquée :" className="text-amber-700">
                    <Receipt className="mr-1 inline h-3 w-3" aria-hidden="true" />
                    {`− ${formatAmount(figures.advanceApplied)}`}
                  </Line>
                )}
                {figures.payments > 0 && (
                  <Line label="Règlement(s) :" className="text-green-700">
                    <CreditCard className="mr-1 inline h-3 w-3" aria-hidden="true" />
                    {`− ${formatAmount(figures.payments)}`}
                  </Line>
                )}
                {figures.advanceApplied <= 0 && figures.payments <= 0 && <p className="text-muted-foreground">Aucun paiement reçu</p>}
                <Line label="Reste à payer :" className={mergeClassNames("font-bold", figures.fullyPaid ? "text-green-700" : "text-red-600")}>
                  {formatAmount(figures.restToPay)}
                </Line>
                {figures.fullyPaid ? (
                  <p className="flex items-center gap-1 text-green-700">
                    <CheckCircle2 className="h-4 w-4" aria-hidden="true" />
                    Facture entièrement réglée
                  </p>
                ) : (
                  <Button size="sm" onClick={() => setPaying(true)}>
                    <CreditCard aria-hidden="true" />
                    Ajouter un règlement
                  </Button>
                )}
              </section>
            </div>

            <section className="space-y-2">
              <h3 className="font-semibold">Historique des paiements</h3>
              {details.payments.length === 0 ? (
                <p className="text-muted-foreground">Aucun paiement enregistré pour cette facture</p>
              ) : (
                <Table aria-label="Historique des paiements">
                  <TableHeader>
                    <TableRow>
                      <TableHead>Date</TableHead>
                      <TableHead>Type</TableHead>
                      <TableHead>Montant</TableHead>
                      <TableHead>Méthode</TableHead>
                      <TableHead>Référence / Notes</TableHead>
                    </TableRow>
                  </TableHeader>
                  <TableBody>
                    {details.payments.map((payment) => (
                      <TableRow key={String(payment.id)}>
                        <TableCell>{formatDate(String(payment.date ?? ""))}</TableCell>
                        <TableCell>
                          <TypePill payment={payment} />
                        </TableCell>
                        <TableCell>
                          <span className="text-green-700">{formatAmount(Number(payment.amount))}</span>
                          {!paymentCountsForInvoice(payment) && (
                            <div className="text-xs text-muted-foreground">Ne compte pas sur la facture (impayé)</div>
                          )}
                        </TableCell>
                        <TableCell>{paymentMethodLabel(payment.payment_method)}</TableCell>
                        <TableCell>{payment.notes ? String(payment.notes) : "—"}</TableCell>
                      </TableRow>
                    ))}
                  </TableBody>
                </Table>
              )}
            </section>

            {invoice.notes && <p className="rounded-md border p-3">{`Notes : ${invoice.notes}`}</p>}
          </div>
        )}
        {paying && invoice && (
          <InvoicePaymentDialog
            isOpen
            onClose={() => setPaying(false)}
            onPaid={() => {
              setPaying(false);
              void load(invoice.id).then(onPaymentAdded);
            }}
            invoiceId={invoice.id}
            invoiceNumber={invoice.document_number}
            clientId={invoice.client_id}
            clientName={invoice.client_name}
            totalAmount={invoice.total_amount}
            alreadyPaid={invoice.paid_amount}
          />
        )}
      </DialogContent>
    </Dialog>
  );
}
