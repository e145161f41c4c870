// Paying a supplier invoice: the invoice's paid amount rises and one expense linked to it books the
// money out like any other expense (cash debit, bank debit or outgoing instrument). Later changes
// of the payment are made on that expense, which keeps the invoice in step.
import type { Executor } from "../../data/database";
import { documentNumberSuffix } from "../../data/documentNumbers";
import { getDatabase } from "../../data/handles";
import { positiveAmount, roundMoney, toMillimes } from "../../data/money";
import type { supplier_invoices } from "../../data/records";
import { createExpense, type ExpenseInput } from "./expenses";
import { supplierInvoiceBalance } from "./supplierInvoiceRest";

export interface SupplierInvoiceForPayment
  extends Pick<
    supplier_invoices,
    "id" | "document_number" | "fournisseur_id" | "date" | "subtotal" | "tva_amount" | "total_amount" | "paid_amount" | "status" | "created_at"
  > {
  fournisseur_name: string;
}

export interface SupplierInvoicePaymentInput {
  supplier_invoice_id: number;
  amount: number;
  payment_date: string;
  type_reglement: string;
  // For a method other than cash: the paying account and the instrument's details.
  banque?: string | null;
  ccb_num?: string | null;
  reference?: string | null;
  echeance?: string | null;
  bank_account_id?: number | null;
}

// Records one payment. The rest is read and the paid amount raised in the transaction that writes
// the expense, so a failing expense leaves the invoice as it was and two payments at once cannot
// both pass the rest check. The stored status is left alone.
export async function paySupplierInvoice(input: SupplierInvoicePaymentInput, executor: Executor = getDatabase()): Promise<void> {
  const amount = positiveAmount(input.amount);
  if (amount === null) throw new Error("Le montant doit être positif.");
  await executor.transaction(async (tx) => {
    const [invoice] = await tx.select<{ total_amount: number; paid_amount: number | null; document_number: string; societe: string }>(
      `SELECT si.total_amount, si.paid_amount, si.document_number, f.societe
       FROM supplier_invoices si JOIN fournisseurs f ON f.id = si.fournisseur_id
       WHERE si.id = ?`,
      [input.supplier_invoice_id],
    );
    if (!invoice) throw new Error("Facture fournisseur introuvable.");
    const paid = roundMoney(invoice.paid_amount);
    // Both sides are whole millimes: any amount above the rest is refused.
    if (toMillimes(amount) > toMillimes(supplierInvoiceBalance(invoice))) throw new Error("Montant supérieur au reste à payer.");
    await tx.execute("UPDATE supplier_invoices SET paid_amount = ? WHERE id = ?", [roundMoney(paid + amount), input.supplier_invoice_id]);

    const cash = input.type_reglement === "cash";
    const expense: ExpenseInput = {
      date: input.payment_date,
      compte: "caisse",
      libelle: `reglement facture -${documentNumberSuffix(invoice.document_number)}`,
      partie_prenante: invoice.societe,
      objet: `Facture fournisseur ${invoice.document_number}`,
      montant_ttc: amount,
      valeur_tva: 0,
      type_reglement: input.type_reglement,
      supplier_invoice_id: input.supplier_invoice_id,
      ...(cash
        ? {}
        : {
            banque: input.banque,
            ccb_num: input.ccb_num,
            reference: input.reference,
            echeance: input.echeance,
            bank_account_id: input.bank_account_id,
          }),
    };
    const instrument = input.type_reglement === "check" || input.type_reglement === "traite";
    await createExpense(expense, instrument ? { outgoingInstrumentInvoiceNumber: invoice.document_number } : {}, tx);
  });
}
