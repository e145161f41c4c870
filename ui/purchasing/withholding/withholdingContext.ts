// Reads what the withholding of one supplier invoice needs: the invoice, its supplier (active or
// not), the company as declarant and the payments, each split into HT and TVA by the invoice's ratio.
import { loadCompanySettings } from "../../data/companySettings";
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { roundMoney } from "../../data/money";
import type { WithholdingContext, WithholdingInvoice, WithholdingPayment } from "./withholdingComputation";

// A stored amount or rate as a number; missing or non-numeric values count as 0.
function numberOf(value: unknown): number {
  const n = typeof value === "number" ? value : value === null || value === undefined || value === "" ? NaN : Number(value);
  return Number.isFinite(n) ? n : 0;
}

export async function loadWithholdingContext(invoiceId: number, db: Executor = getDatabase()): Promise<WithholdingContext> {
  const [invoice] = await db.select<Record<string, unknown>>(
    `SELECT id, document_number, date, subtotal, tva_rate, tva_amount, total_amount, fournisseur_id
     FROM supplier_invoices WHERE id = ?`,
    [invoiceId],
  );
  if (!invoice) throw new Error("Facture fournisseur introuvable.");
  const [fournisseur] = await db.select<Record<string, unknown>>("SELECT * FROM fournisseurs WHERE id = ?", [invoice.fournisseur_id]);
  if (!fournisseur) throw new Error("Fournisseur introuvable pour cette facture.");
  const declarant = await loadCompanySettings(db);
  const rows = await db.select<{ id: number; date: string | null; montant_ttc: unknown }>(
    "SELECT id, date, montant_ttc FROM depenses WHERE supplier_invoice_id = ? ORDER BY date ASC, id ASC",
    [invoiceId],
  );

  const ff: WithholdingInvoice = {
    id: Number(invoice.id),
    document_number: String(invoice.document_number ?? ""),
    date: String(invoice.date ?? ""),
    total_amount: numberOf(invoice.total_amount),
    subtotal: numberOf(invoice.subtotal),
    tva_amount: numberOf(invoice.tva_amount),
    tva_rate: numberOf(invoice.tva_rate),
  };
  const ratio = ff.total_amount > 0 ? ff.subtotal / ff.total_amount : 1;
  const payments = rows.map((row): WithholdingPayment => {
    const montantTTC = roundMoney(numberOf(row.montant_ttc));
    const montantHT = roundMoney(montantTTC * ratio);
    const tva = roundMoney(montantTTC - montantHT);
    return { depense_id: row.id, date: String(row.date ?? ""), montantTTC, montantHT, montantTVA: tva < 0 ? 0 : tva, tauxTVA: ff.tva_rate };
  });
  return { ff, fournisseur, declarant, payments };
}
