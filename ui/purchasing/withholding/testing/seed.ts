// Rows for the withholding tests written straight into the real database: a supplier, one of its
// invoices and the payments recorded against it (as the expenses of a supplier invoice payment).
import type { Executor } from "../../../data/database";

export async function addSupplier(db: Executor, fields: Record<string, unknown>): Promise<number> {
  const columns = Object.keys(fields);
  const sql = `INSERT INTO fournisseurs (${columns.join(", ")}) VALUES (${columns.map(() => "?").join(", ")})`;
  return (await db.execute(sql, Object.values(fields))).lastInsertId;
}

export async function addPaidInvoice(
  db: Executor,
  supplierId: number,
  invoice: { number: string; date: string; subtotal: number; tva: number; total: number; tvaRate: number },
  paid: [date: string, amount: number][],
): Promise<number> {
  const { lastInsertId: invoiceId } = await db.execute(
    `INSERT INTO supplier_invoices (document_number, fournisseur_id, date, subtotal, tva_rate, tva_amount, total_amount, paid_amount)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
    [invoice.number, supplierId, invoice.date, invoice.subtotal, invoice.tvaRate, invoice.tva, invoice.total, paid.reduce((s, [, a]) => s + a, 0)],
  );
  for (const [date, amount] of paid) {
    await db.execute(
      `INSERT INTO depenses (date, compte, libelle, montant_ttc, type_reglement, supplier_invoice_id)
       VALUES (?, 'caisse', ?, ?, 'cash', ?)`,
      [date, `reglement facture -${invoice.number}`, amount, invoiceId],
    );
  }
  return invoiceId;
}
