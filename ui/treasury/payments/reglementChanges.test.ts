import { beforeEach, describe, expect, it, vi } from "vitest";
import { getBankAccountBalance } from "../cash/balances";
import { registerCreditNoteHooks } from "../creditNoteHooks";
import { cashInstrumentAtCaisse, depositInstrumentToBank, markInstrumentCleared, markInstrumentUnpaid } from "../instruments/instruments";
import {
  db,
  addBankAccount,
  addClient,
  addInvoice,
  expectNothingWrittenWhenFailing,
  expectTreasuryConsistent,
  invoiceState,
  rows,
  withTreasuryHost,
} from "../testing/fixture";
import { applyAdvanceToInvoice } from "./advances";
import { recordInvoicePayment, type InvoicePaymentInput } from "./invoicePayments";
import { canDeleteReglement, canEditReglement, deleteReglement, updateReglement } from "./reglementChanges";

let clientId: number;
let accountA: number;
let accountB: number;

withTreasuryHost();
beforeEach(async () => {
  clientId = await addClient(db);
  accountA = await addBankAccount(db, "Compte A", 1000);
  accountB = await addBankAccount(db, "Compte B", 0);
});

async function pay(invoiceId: number, extra: Partial<InvoicePaymentInput> = {}): Promise<number> {
  await recordInvoicePayment({
    invoiceId,
    clientId,
    clientName: "Société Alpha",
    invoiceNumber: "FC-00001",
    amount: 400,
    date: "2024-03-05",
    paymentMethod: "cash",
    ...extra,
  });
  const [row] = await rows<{ id: number }>(db, "SELECT MAX(id) AS id FROM reglements");
  return row.id;
}

const instrumentOf = async (reglementId: number) =>
  (await rows<{ id: number }>(db, "SELECT id FROM portefeuille_items WHERE reglement_id = ?", [reglementId]))[0].id;

describe("guards", () => {
  it.each([
    [{ type: "reglement_impaye", payment_method: "cash" }, false, "Suppression désactivée pour les apurements d'impayé.", false, "Modification désactivée pour les apurements d'impayé."],
    [{ type: "reglement_facture", payment_method: "check", instrument_status: " impaye " }, false, "Instrument chèque/traite au statut impayé/apuré/perte : suppression bloquée pour préserver la cohérence.", true, undefined],
    [{ type: "reglement_facture", payment_method: "traite", instrument_status: "apure" }, false, "Instrument chèque/traite au statut impayé/apuré/perte : suppression bloquée pour préserver la cohérence.", false, "Instrument résolu (apuré / perte) : modification bloquée pour préserver la cohérence."],
    [{ type: "reglement_facture", payment_method: "check", instrument_status: "perte" }, false, "Instrument chèque/traite au statut impayé/apuré/perte : suppression bloquée pour préserver la cohérence.", false, "Instrument résolu (apuré / perte) : modification bloquée pour préserver la cohérence."],
    [{ type: "reglement_facture", payment_method: "check", instrument_status: null }, true, undefined, true, undefined],
    [{ type: "reglement_facture", payment_method: "check", instrument_status: "encaisse" }, true, undefined, true, undefined],
    [{ type: "avance", payment_method: "cash" }, true, undefined, true, undefined],
  ])("%o", (row, canDelete, deleteReason, canEdit, editReason) => {
    expect(canDeleteReglement(row)).toEqual({ canDelete, ...(deleteReason ? { reason: deleteReason } : {}) });
    expect(canEditReglement(row)).toEqual({ canEdit, ...(editReason ? { reason: editReason } : {}) });
  });
});

describe("deleteReglement", () => {
  it("removes a cash payment with its movement and brings the invoice back", async () => {
    const invoiceId = await addInvoice(db, clientId, 1000);
    const keep = await pay(invoiceId);
    const gone = await pay(invoiceId, { amount: 600 });
    expect((await invoiceState(db, invoiceId)).status).toBe("paid");
    await expectNothingWrittenWhenFailing(db, "caisse_movements", "DELETE", () => deleteReglement(gone));
    await deleteReglement(gone);
    expect(await invoiceState(db, invoiceId)).toEqual({ paid_amount: 400, status: "partially_paid" });
    expect(await rows(db, "SELECT reglement_id FROM caisse_movements")).toEqual([{ reglement_id: keep }]);
    await expectTreasuryConsistent(db);
    await expect(deleteReglement(gone)).rejects.toThrow("Règlement introuvable.");
  });

  it("removes a cheque cashed at the bank with its instrument and every cashing movement", async () => {
    const invoiceId = await addInvoice(db, clientId, 1000);
    const id = await pay(invoiceId, { paymentMethod: "check", reference: "CH-9", amount: 1000 });
    const instrument = await instrumentOf(id);
    await depositInstrumentToBank(instrument, accountA);
    await markInstrumentCleared(instrument, "2024-03-20");
    // An older cashing movement written before movements carried the instrument's id.
    await db.execute(
      "INSERT INTO caisse_movements (date, amount, movement_type, source, reglement_id) VALUES ('2023-12-01', 1000, 'credit', 'instrument_encaisse', ?)",
      [id],
    );
    expect(await getBankAccountBalance(accountA)).toBe(2000);

    await expectNothingWrittenWhenFailing(db, "reglements", "DELETE", () => deleteReglement(id));
    await deleteReglement(id);
    expect(await getBankAccountBalance(accountA)).toBe(1000);
    expect(await rows(db, "SELECT * FROM portefeuille_items")).toEqual([]);
    expect(await rows(db, "SELECT * FROM caisse_movements")).toEqual([]);
    expect(await invoiceState(db, invoiceId)).toEqual({ paid_amount: 0, status: "unpaid" });
    await expectTreasuryConsistent(db);
  });

  it("refuses an unpaid cheque's payment but lets its reference change", async () => {
    const invoiceId = await addInvoice(db, clientId, 1000);
    const id = await pay(invoiceId, { paymentMethod: "check", reference: "CH-1" });
    const instrument = await instrumentOf(id);
    await depositInstrumentToBank(instrument, accountA);
    await markInstrumentUnpaid(instrument);
    await expect(deleteReglement(id)).rejects.toThrow(
      "Instrument chèque/traite au statut impayé/apuré/perte : suppression bloquée pour préserver la cohérence.",
    );
    // It no longer counts, but a settlement of its amount will pay the invoice again: the cap holds.
    await expect(updateReglement({ id, date: "2024-03-05", amount: 5000, reference: "CH-1bis" })).rejects.toThrow(
      "Montant trop élevé : reste à payer 1000.000 TND.",
    );
    await updateReglement({ id, date: "2024-03-05", amount: 1000, reference: "CH-1bis" });
    expect(await rows(db, "SELECT reference, amount, status FROM portefeuille_items")).toEqual([
      { reference: "CH-1bis", amount: 1000, status: "impaye" },
    ]);
    await expectTreasuryConsistent(db);
  });

  it("refuses a used advance until its application is gone", async () => {
    const invoiceId = await addInvoice(db, clientId, 1000);
    const advance = (
      await db.execute(
        "INSERT INTO reglements (client_id, type, amount, date, payment_method, destination) VALUES (?, 'avance', 300, '2024-03-01', 'cash', 'caisse')",
        [clientId],
      )
    ).lastInsertId;
    await db.execute(
      "INSERT INTO caisse_movements (date, amount, movement_type, source, reglement_id) VALUES ('2024-03-01', 300, 'credit', 'avance', ?)",
      [advance],
    );
    const { applicationReglementId } = await applyAdvanceToInvoice({ invoiceId, amount: 100 });
    await expect(deleteReglement(advance)).rejects.toThrow(
      "Cette avance est déjà utilisée sur une ou plusieurs factures. Supprimez d'abord le règlement d'avance généré sur la/les facture(s) concernée(s).",
    );
    await deleteReglement(applicationReglementId);
    expect(await invoiceState(db, invoiceId)).toEqual({ paid_amount: 0, status: "unpaid" });
    await deleteReglement(advance);
    expect(await rows(db, "SELECT * FROM reglements")).toEqual([]);
    expect(await rows(db, "SELECT * FROM caisse_movements")).toEqual([]);
    await expectTreasuryConsistent(db);
  });
});

describe("the invoice's paid total belongs to the change", () => {
  it("rolls a delete or a change back when the invoice cannot be refreshed", async () => {
    const invoiceId = await addInvoice(db, clientId, 1000);
    const id = await pay(invoiceId, { amount: 1000 });
    const check = await pay(await addInvoice(db, clientId, 300), { amount: 300, paymentMethod: "check", reference: "CH-5" });
    await expectNothingWrittenWhenFailing(db, "invoices", "UPDATE", () => deleteReglement(id));
    await expectNothingWrittenWhenFailing(db, "invoices", "UPDATE", () => updateReglement({ id, date: "2024-03-06", amount: 500 }));
    await expectNothingWrittenWhenFailing(db, "invoices", "UPDATE", () => deleteReglement(check));
    expect(await invoiceState(db, invoiceId)).toEqual({ paid_amount: 1000, status: "paid" });
    await expectTreasuryConsistent(db);
  });
});

describe("updateReglement", () => {
  it("keeps a counting payment within the rest due", async () => {
    const invoiceId = await addInvoice(db, clientId, 1000);
    await pay(invoiceId, { amount: 400 });
    const id = await pay(invoiceId, { amount: 100 });
    await expect(updateReglement({ id, date: "2024-03-06", amount: 600.002 })).rejects.toThrow(
      "Montant trop élevé : reste à payer 600.000 TND.",
    );
    await updateReglement({ id, date: "2024-03-06", amount: 600.001 });
    expect(await invoiceState(db, invoiceId)).toEqual({ paid_amount: 1000.001, status: "paid" });
    expect(await rows(db, "SELECT amount, date FROM caisse_movements WHERE reglement_id = ?", [id])).toEqual([
      { amount: 600.001, date: "2024-03-06" },
    ]);
    await expectTreasuryConsistent(db);
  });

  it("refuses bad input and lowering an advance below what it gave", async () => {
    const invoiceId = await addInvoice(db, clientId, 1000);
    const advance = (
      await db.execute(
        "INSERT INTO reglements (client_id, type, amount, date, payment_method, destination) VALUES (?, 'avance', 500, '2024-03-01', 'cash', 'caisse')",
        [clientId],
      )
    ).lastInsertId;
    await applyAdvanceToInvoice({ invoiceId, amount: 300 });
    await expect(updateReglement({ id: advance, date: "2024-03-01", amount: 0.0004 })).rejects.toThrow("Le montant doit être positif.");
    await expect(updateReglement({ id: advance, date: "", amount: 10 })).rejects.toThrow("La date est obligatoire.");
    await expect(updateReglement({ id: 99999, date: "2024-03-01", amount: 10 })).rejects.toThrow("Règlement introuvable.");
    await expect(updateReglement({ id: advance, date: "2024-03-01", amount: 299.998 })).rejects.toThrow(
      "Le montant ne peut pas être inférieur au montant déjà apuré (300.000 TND).",
    );
    await updateReglement({ id: advance, date: "2024-03-01", amount: 299.999 });
    const settlement = await pay(invoiceId, { amount: 1 });
    await db.execute("UPDATE reglements SET type = 'reglement_impaye' WHERE id = ?", [settlement]);
    await expect(updateReglement({ id: settlement, date: "2024-03-01", amount: 2 })).rejects.toThrow(
      "Modification désactivée pour les apurements d'impayé.",
    );
  });

  it("moves a transfer to another account, and refuses to leave it without one", async () => {
    const invoiceId = await addInvoice(db, clientId, 1000);
    const id = await pay(invoiceId, { paymentMethod: "transfer", bankAccountDestinationId: accountA, reference: "V1", bank: "BIAT" });
    await updateReglement({ id, date: "2024-03-07", amount: 450, reference: "V2", bank: "STB", bank_account_destination_id: accountB });
    expect([await getBankAccountBalance(accountA), await getBankAccountBalance(accountB)]).toEqual([1000, 450]);
    expect(await rows(db, "SELECT bank_account_id, amount, date, reference FROM bank_account_movements")).toEqual([
      { bank_account_id: accountB, amount: 450, date: "2024-03-07", reference: "V2" },
    ]);
    await expect(updateReglement({ id, date: "2024-03-07", amount: 450, reference: "V2" })).rejects.toThrow(
      "Le compte bancaire de destination est obligatoire pour un virement.",
    );
    await expectNothingWrittenWhenFailing(db, "bank_account_movements", "UPDATE", () =>
      updateReglement({ id, date: "2024-03-08", amount: 500, bank_account_destination_id: accountA }),
    );
    await expectTreasuryConsistent(db);
  });

  it("changes a cashed cheque's amount on its cashing movement but keeps the cashing date", async () => {
    const invoiceId = await addInvoice(db, clientId, 1000);
    const id = await pay(invoiceId, { paymentMethod: "check", reference: "CH-1", dueDate: "2024-04-01", bank: "STB" });
    await cashInstrumentAtCaisse(await instrumentOf(id), "2024-04-02");
    await updateReglement({ id, date: "2024-03-09", amount: 420, reference: "CH-2", bank: "UIB", ccb: "123" });
    expect(await rows(db, "SELECT amount, date, source FROM caisse_movements")).toEqual([
      { amount: 420, date: "2024-04-02", source: "instrument_encaisse" },
    ]);
    expect(await rows(db, "SELECT amount, payment_date, due_date, bank, ccb, reference, status FROM portefeuille_items")).toEqual([
      { amount: 420, payment_date: "2024-03-09", due_date: "2024-03-09", bank: "UIB", ccb: "123", reference: "CH-2", status: "encaisse" },
    ]);
    await expectTreasuryConsistent(db);
  });

  it("keeps a credit-note application within what the credit note has left, then refreshes the note", async () => {
    const refreshed: number[] = [];
    registerCreditNoteHooks({ refreshCreditNoteStatus: async (id) => void refreshed.push(id) });
    const invoiceId = await addInvoice(db, clientId, 1000);
    const creditNote = (
      await db.execute(
        "INSERT INTO credit_notes (document_number, client_id, date, amount, total_amount, refunded_amount) VALUES ('FA-1-01', ?, '2024-03-01', 300, 300, 50)",
        [clientId],
      )
    ).lastInsertId;
    const id = (
      await db.execute(
        "INSERT INTO reglements (client_id, invoice_id, credit_note_id, type, amount, date, payment_method) VALUES (?, ?, ?, 'reglement_facture', 100, '2024-03-01', 'avoir')",
        [clientId, invoiceId, creditNote],
      )
    ).lastInsertId;
    await expect(updateReglement({ id, date: "2024-03-02", amount: 250.002 })).rejects.toThrow(
      "Montant trop élevé : disponible sur l'avoir 250.000 TND.",
    );
    await updateReglement({ id, date: "2024-03-02", amount: 250 });
    expect(await invoiceState(db, invoiceId)).toEqual({ paid_amount: 250, status: "partially_paid" });
    expect(refreshed).toEqual([creditNote]);

    // A failing refresh is logged and the change stands.
    const log = vi.spyOn(console, "error").mockImplementation(() => undefined);
    registerCreditNoteHooks({ refreshCreditNoteStatus: async () => Promise.reject(new Error("boom")) });
    await deleteReglement(id);
    expect(log).toHaveBeenCalledWith("refreshCreditNoteStatus failed after reglement delete:", expect.any(Error));
    log.mockRestore();
    expect(await rows(db, "SELECT id FROM reglements WHERE id = ?", [id])).toEqual([]);
    expect(await invoiceState(db, invoiceId)).toEqual({ paid_amount: 0, status: "unpaid" });
  });
});
