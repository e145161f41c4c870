import { beforeEach, describe, expect, it } from "vitest";
import { getBankAccountBalance, getCaisseBalance } from "../../treasury/cash/balances";
import { deleteExpense, updateExpense } from "../../treasury/expenses/expenses";
import { deleteReglement } from "../../treasury/payments/reglementChanges";
import {
  addBankAccount,
  addClient,
  expectNothingWrittenWhenFailing,
  expectTreasuryConsistent,
  invoiceState,
  setCaisseStartingBalance,
} from "../../treasury/testing/fixture";
import {
  attachCreditNoteToInvoice,
  listOpenInvoicesForClient,
  refundCreditNote,
  type RefundCreditNoteInput,
} from "./creditNoteRefunds";
import { createCreditNote, getCreditNote } from "./creditNotes";
import { addArticle, addInvoiceWithLines, db, withCreditNoteHost } from "./testing/creditNoteFixture";

withCreditNoteHost();

let clientId: number;
let creditNoteId: number;
let targetId: number;
let accountId: number;

// A credit note of 100.000 (100 HT at 0 % TVA) made from FC-00042, and a second open invoice of
// the same client of 61.000 (60 HT and the stamp).
beforeEach(async () => {
  await setCaisseStartingBalance(db, "500");
  accountId = await addBankAccount(db, "Compte A", 1000);
  clientId = await addClient(db);
  const article = await addArticle(db, "Widget");
  const source = await addInvoiceWithLines(db, clientId, "FC-00042", [{ productId: article, quantity: 10, unitPrice: 10, tvaRate: 0 }]);
  creditNoteId = await createCreditNote({ invoiceId: source.invoiceId, lines: [{ invoice_item_id: source.lineIds[0], quantity: 10, return_to_stock: false }] }, db);
  targetId = (await addInvoiceWithLines(db, clientId, "FC-00043", [{ productId: article, quantity: 6, unitPrice: 10, tvaRate: 0 }])).invoiceId;
});

const note = async () => {
  const record = await getCreditNote(creditNoteId, db);
  return { status: record?.status, used: record?.used_amount, refunded: record?.refunded_amount, available: record?.available_amount };
};
const cash = (amount: number, extra: Partial<RefundCreditNoteInput> = {}): RefundCreditNoteInput => ({
  creditNoteId,
  amount,
  date: "2024-03-10",
  paymentMethod: "cash",
  ...extra,
});
const refusal = (promise: Promise<unknown>) => promise.then(() => "accepted", (error: Error) => error.message);
const refundExpenseId = async () =>
  (await db.select<{ depense_id: number }>("SELECT depense_id FROM credit_note_refunds ORDER BY id DESC LIMIT 1"))[0].depense_id;

describe("refunds and applications", () => {
  it("refunds, attaches, then follows the deletion of the refund's expense", async () => {
    expect(await note()).toEqual({ status: "available", used: 0, refunded: 0, available: 100 });

    await refundCreditNote(cash(40), db);
    expect(await note()).toEqual({ status: "partially_refunded", used: 0, refunded: 40, available: 60 });
    expect(await getCaisseBalance(db)).toBe(460);
    const expenseId = await refundExpenseId();
    expect(await db.select("SELECT libelle, partie_prenante, montant_ttc, valeur_tva, type_reglement, compte FROM depenses")).toEqual([
      { libelle: "remboursement FA-00042-01", partie_prenante: "Société Alpha", montant_ttc: 40, valeur_tva: 0, type_reglement: "cash", compte: "caisse" },
    ]);
    // A refund label is kept out of the catalogue of expense labels.
    expect(await db.select("SELECT * FROM depense_libelles")).toEqual([]);
    await expectTreasuryConsistent(db);

    await attachCreditNoteToInvoice({ creditNoteId, targetInvoiceId: targetId, amount: 50, date: "2024-03-11" }, db);
    expect(await note()).toEqual({ status: "partially_used", used: 50, refunded: 40, available: 10 });
    expect(await invoiceState(db, targetId)).toEqual({ paid_amount: 50, status: "partially_paid" });
    expect(await db.select("SELECT payment_method, destination, client_name_snapshot, invoice_suffix, notes FROM reglements")).toEqual([
      { payment_method: "avoir", destination: null, client_name_snapshot: null, invoice_suffix: "43", notes: "Crédit avoir FA-00042-01" },
    ]);
    // An application moves no money.
    expect(await getCaisseBalance(db)).toBe(460);
    expect(await listOpenInvoicesForClient(clientId, db)).toMatchObject([
      { id: targetId, document_number: "FC-00043", total_amount: 61, paid_amount: 50, reste: 11 },
      { document_number: "FC-00042", total_amount: 101, paid_amount: 0, reste: 101 },
    ]);
    await expectTreasuryConsistent(db);

    await deleteExpense(expenseId, db);
    expect(await note()).toEqual({ status: "partially_used", used: 50, refunded: 0, available: 50 });
    expect(await db.select("SELECT * FROM credit_note_refunds")).toEqual([]);
    expect(await getCaisseBalance(db)).toBe(500);
    await expectTreasuryConsistent(db);

    // Deleting the application frees the rest of the credit note through the payments services.
    const [{ id: applicationId }] = await db.select<{ id: number }>("SELECT id FROM reglements");
    await deleteReglement(applicationId, db);
    expect(await note()).toEqual({ status: "available", used: 0, refunded: 0, available: 100 });
    expect(await invoiceState(db, targetId)).toEqual({ paid_amount: 0, status: "unpaid" });
  });

  it("books a bank refund through the chosen account and follows an edit of its expense", async () => {
    await refundCreditNote(cash(40, { paymentMethod: "transfer", reference: "VIR-1", ccb: "123", dueDate: "2024-03-12", bankAccountId: accountId }), db);
    expect(await getBankAccountBalance(accountId, db)).toBe(960);
    expect(await db.select("SELECT payment_method, reference, bank, ccb, due_date, bank_account_id FROM credit_note_refunds")).toEqual([
      { payment_method: "transfer", reference: "VIR-1", bank: "BIAT", ccb: "123", due_date: "2024-03-12", bank_account_id: accountId },
    ]);
    const expenseId = await refundExpenseId();

    await updateExpense({ id: expenseId, date: "2024-03-15", montant_ttc: 25 }, db);
    expect(await note()).toEqual({ status: "partially_refunded", used: 0, refunded: 25, available: 75 });
    expect(await db.select("SELECT amount, date FROM credit_note_refunds")).toEqual([{ amount: 25, date: "2024-03-15" }]);
    expect(await getBankAccountBalance(accountId, db)).toBe(975);

    await attachCreditNoteToInvoice({ creditNoteId, targetInvoiceId: targetId, amount: 30, date: "2024-03-16" }, db);
    expect(await refusal(updateExpense({ id: expenseId, date: "2024-03-15", montant_ttc: 70.002 }, db))).toBe(
      "Montant trop élevé : disponible 70.000 TND.",
    );
    expect(await db.select("SELECT montant_ttc FROM depenses")).toEqual([{ montant_ttc: 25 }]);
    await updateExpense({ id: expenseId, date: "2024-03-15", montant_ttc: 70 }, db);
    expect(await note()).toEqual({ status: "refunded", used: 30, refunded: 70, available: 0 });
    await expectTreasuryConsistent(db);
  });

  it("accepts a refund up to 0.001 above what is available", async () => {
    await attachCreditNoteToInvoice({ creditNoteId, targetInvoiceId: targetId, amount: 60, date: "2024-03-11" }, db);
    await refundCreditNote(cash(40.001), db);
    expect(await note()).toMatchObject({ status: "used", refunded: 40.001, available: 0 });
  });

  it("writes nothing when any step of the refund fails", async () => {
    for (const [table, event] of [
      ["credit_note_refunds", "INSERT"],
      ["depenses", "INSERT"],
      ["caisse_movements", "INSERT"],
      ["credit_note_refunds", "UPDATE"],
      ["credit_notes", "UPDATE"],
    ] as const) {
      await expectNothingWrittenWhenFailing(db, table, event, () => refundCreditNote(cash(40), db));
    }
    await expectNothingWrittenWhenFailing(db, "portefeuille_items", "INSERT", () =>
      refundCreditNote(cash(40, { paymentMethod: "check", reference: "CH-1", dueDate: "2024-04-01", bankAccountId: accountId }), db),
    );
    expect(await note()).toEqual({ status: "available", used: 0, refunded: 0, available: 100 });
  });

  it.each<[Partial<RefundCreditNoteInput>, string]>([
    [{ amount: 0 }, "Montant de remboursement invalide."],
    [{ amount: Number.NaN }, "Montant de remboursement invalide."],
    [{ creditNoteId: 999999 }, "Avoir introuvable."],
    [{ amount: 100.002 }, "Montant trop élevé : disponible 100.000 TND."],
    [{ paymentMethod: "check", reference: "CH-1", bankAccountId: 0 }, "Pour ce mode de paiement, le compte bancaire, la référence et l'échéance sont obligatoires."],
    [{ paymentMethod: "check", reference: " ", dueDate: "2024-04-01" }, "Pour ce mode de paiement, le compte bancaire, la référence et l'échéance sont obligatoires."],
    [{ paymentMethod: "transfer", reference: "V", ccb: "1" }, "Pour ce mode de paiement, le compte bancaire, le CCB, la référence et l'échéance sont obligatoires."],
    [{ paymentMethod: "traite", reference: "T", dueDate: "2024-04-01" }, "Pour ce mode de paiement, le compte bancaire, le CCB, la référence et l'échéance sont obligatoires."],
  ])("refuses the refund %o", async (extra, message) => {
    // The bank account is filled in unless the case sets it.
    const input = cash(10, extra.paymentMethod ? { bankAccountId: accountId, ...extra } : extra);
    expect(await refusal(refundCreditNote(input, db))).toBe(message);
    expect(await db.select("SELECT * FROM credit_note_refunds")).toEqual([]);
  });

  it("refuses applications in the order of its checks", async () => {
    const stranger = await addClient(db, "Autre", "B");
    const [{ id: article }] = await db.select<{ id: number }>("SELECT id FROM products");
    const foreign = (await addInvoiceWithLines(db, stranger, "FC-00050", [{ productId: article, quantity: 1, unitPrice: 500, tvaRate: 0 }])).invoiceId;
    const attach = (extra: object) =>
      refusal(attachCreditNoteToInvoice({ creditNoteId, targetInvoiceId: targetId, amount: 10, date: "2024-03-11", ...extra }, db));
    expect(await attach({ amount: -1 })).toBe("Montant à attacher invalide.");
    expect(await attach({ creditNoteId: 999999 })).toBe("Avoir introuvable.");
    expect(await attach({ targetInvoiceId: 999999 })).toBe("Facture cible introuvable.");
    // Another client is refused before any amount is compared.
    expect(await attach({ targetInvoiceId: foreign, amount: 1000 })).toBe("L'avoir ne peut être attaché qu'à une facture du même client.");
    expect(await attach({ amount: 100.5 })).toBe("Montant trop élevé : disponible 100.000 TND.");
    expect(await attach({ amount: 70 })).toBe("Montant supérieur au reste à payer (61.000 TND).");
    await attachCreditNoteToInvoice({ creditNoteId, targetInvoiceId: targetId, amount: 61, date: "2024-03-11" }, db);
    expect(await invoiceState(db, targetId)).toEqual({ paid_amount: 61, status: "paid" });
    expect(await attach({ amount: 1 })).toBe("La facture cible est déjà entièrement payée.");
    expect((await listOpenInvoicesForClient(clientId, db)).map((invoice) => invoice.document_number)).toEqual(["FC-00042"]);
  });
});
