import { beforeEach, describe, expect, it } from "vitest";
import {
  db,
  addBankAccount,
  addClient,
  addInvoice,
  dumpRows,
  expectNothingWrittenWhenFailing,
  expectTreasuryConsistent,
  invoiceState,
  rows,
  withTreasuryHost,
} from "../testing/fixture";
import { countsForInvoiceSql, effectivePaymentSql } from "./conditions";
import { recordInvoicePayment, refreshInvoicePaidTotals, type InvoicePaymentInput } from "./invoicePayments";

let clientId: number;
let accountId: number;

withTreasuryHost();
beforeEach(async () => {
  clientId = await addClient(db);
  accountId = await addBankAccount(db, "Compte A", 1000);
});

const payment = (invoiceId: number, extra: Partial<InvoicePaymentInput>): InvoicePaymentInput => ({
  invoiceId,
  clientId,
  clientName: "Société Alpha",
  invoiceNumber: "FC-00012",
  amount: 1000,
  date: "2024-03-05",
  paymentMethod: "cash",
  ...extra,
});

describe("recordInvoicePayment", () => {
  it.each([
    ["cash", { paymentMethod: "cash" }, { caisse: 1, bank: 0, instruments: 0, destination: "caisse" }],
    ["transfer", { paymentMethod: "transfer", reference: "VIR-1", bank: "BIAT" }, { caisse: 0, bank: 1, instruments: 0, destination: "bank" }],
    ["check", { paymentMethod: "check", reference: "CH-1", dueDate: "2024-04-01", bank: "STB" }, { caisse: 0, bank: 0, instruments: 1, destination: "portefeuille" }],
    ["traite", { paymentMethod: "traite", reference: "TR-1", dueDate: "2024-05-01" }, { caisse: 0, bank: 0, instruments: 1, destination: "portefeuille" }],
  ] as const)("books a %s payment of the full amount and marks the invoice paid at once", async (_name, extra, expected) => {
    const invoiceId = await addInvoice(db, clientId, 1000, "FC-00012");
    await recordInvoicePayment(payment(invoiceId, { ...extra, bankAccountDestinationId: extra.paymentMethod === "transfer" ? accountId : undefined }));

    expect(await invoiceState(db, invoiceId)).toEqual({ paid_amount: 1000, status: "paid" });
    const [reglement] = await rows<Record<string, unknown>>(db, "SELECT * FROM reglements");
    expect(reglement).toMatchObject({
      type: "reglement_facture",
      destination: expected.destination,
      portefeuille_status: expected.destination === "portefeuille" ? "en_portefeuille" : null,
      invoice_suffix: "12",
      client_name_snapshot: "Société Alpha",
      counts_for_invoice: 1,
      amount_applied: 0,
    });
    const caisse = await rows(db, "SELECT movement_type, source, amount, reglement_id FROM caisse_movements");
    const bank = await rows(db, "SELECT bank_account_id, movement_type, source, amount, reglement_id, reference FROM bank_account_movements");
    const instruments = await rows(db, "SELECT * FROM portefeuille_items");
    expect([caisse.length, bank.length, instruments.length]).toEqual([expected.caisse, expected.bank, expected.instruments]);
    if (expected.caisse) expect(caisse[0]).toEqual({ movement_type: "credit", source: "reglement_facture", amount: 1000, reglement_id: reglement.id });
    if (expected.bank) {
      expect(bank[0]).toEqual({
        bank_account_id: accountId,
        movement_type: "credit",
        source: "reglement_facture",
        amount: 1000,
        reglement_id: reglement.id,
        reference: "VIR-1",
      });
    }
    if (expected.instruments) {
      expect(instruments[0]).toMatchObject({
        reglement_id: reglement.id,
        type: extra.paymentMethod,
        status: "en_portefeuille",
        origin: "client",
        invoice_id: invoiceId,
        invoice_number: "FC-00012",
        bank_account_id: null,
      });
    }
    await expectTreasuryConsistent(db);
  });

  it("dates a cheque without due date on its payment date, keeping the payment's own due date empty", async () => {
    const invoiceId = await addInvoice(db, clientId, 500, "FC-ABC 1");
    await recordInvoicePayment(payment(invoiceId, { paymentMethod: "check", amount: 200, invoiceNumber: "fc-a b", reference: undefined }));
    const [instrument] = await rows(db, "SELECT due_date, payment_date, reference FROM portefeuille_items");
    expect(instrument).toEqual({ due_date: "2024-03-05", payment_date: "2024-03-05", reference: "" });
    expect(await rows(db, "SELECT due_date, invoice_suffix FROM reglements")).toEqual([{ due_date: null, invoice_suffix: "AB" }]);
    expect(await invoiceState(db, invoiceId)).toEqual({ paid_amount: 200, status: "partially_paid" });
  });

  it("leaves nothing written when the last statement fails", async () => {
    const invoiceId = await addInvoice(db, clientId, 1000);
    await expectNothingWrittenWhenFailing(db, "invoices", "UPDATE", () => recordInvoicePayment(payment(invoiceId, {})));
    await expectNothingWrittenWhenFailing(db, "portefeuille_items", "INSERT", () =>
      recordInvoicePayment(payment(invoiceId, { paymentMethod: "check", reference: "X" })),
    );
  });

  it("rounds the amount, keeps it within the rest due and refuses unusable input before writing", async () => {
    const invoiceId = await addInvoice(db, clientId, 1000);
    await recordInvoicePayment(payment(invoiceId, { amount: 400.0004 }));
    expect(await invoiceState(db, invoiceId)).toEqual({ paid_amount: 400, status: "partially_paid" });
    const before = await dumpRows(db);
    for (const [extra, refusal] of [
      [{ amount: 0 }, "Le montant doit être positif."],
      [{ amount: -10 }, "Le montant doit être positif."],
      [{ amount: 0.0004 }, "Le montant doit être positif."],
      [{ amount: Number.NaN }, "Le montant doit être positif."],
      [{ amount: "cent" as unknown as number }, "Le montant doit être positif."],
      [{ amount: 10, paymentMethod: "transfer", reference: "VIR-1" }, "Le compte bancaire de destination est obligatoire pour un virement."],
      [{ amount: 600.002 }, "Montant trop élevé : reste à payer 600.000 TND."],
      [{ amount: 10, invoiceId: 99999 }, "Facture client introuvable."],
    ] as [Partial<InvoicePaymentInput>, string][]) {
      await expect(recordInvoicePayment(payment(invoiceId, extra)), JSON.stringify(extra)).rejects.toThrow(refusal);
    }
    expect(await dumpRows(db)).toEqual(before);
    // Up to one millime above the rest passes.
    await recordInvoicePayment(payment(invoiceId, { amount: 600.001 }));
    expect(await invoiceState(db, invoiceId)).toEqual({ paid_amount: 1000.001, status: "paid" });
    await expect(recordInvoicePayment(payment(invoiceId, { amount: 0.002 }))).rejects.toThrow(
      "Montant trop élevé : reste à payer 0.000 TND.",
    );
  });
});

describe("paid totals", () => {
  it("recomputes paid amount and status from the counting payments, exactly", async () => {
    const invoiceId = await addInvoice(db, clientId, 1000);
    await recordInvoicePayment(payment(invoiceId, { amount: 400 }));
    await recordInvoicePayment(payment(invoiceId, { amount: 599.999 }));
    expect(await invoiceState(db, invoiceId)).toEqual({ paid_amount: 999.999, status: "partially_paid" });

    // Advances themselves never count, their applications and settlements do, a bounced one does not.
    await db.execute(
      `INSERT INTO reglements (client_id, invoice_id, type, amount, date, payment_method, counts_for_invoice) VALUES
         (?1, ?2, 'avance', 300, '2024-03-01', 'cash', 1),
         (?1, ?2, 'reglement_facture', 0.0005, '2024-03-01', 'avance', 1),
         (?1, ?2, 'reglement_facture', 50, '2024-03-01', 'check', 0)`,
      [clientId, invoiceId],
    );
    await refreshInvoicePaidTotals(invoiceId);
    expect(await invoiceState(db, invoiceId)).toEqual({ paid_amount: 1000, status: "paid" });

    await db.execute("UPDATE reglements SET counts_for_invoice = 0 WHERE payment_method = 'cash' AND type != 'avance'");
    await refreshInvoicePaidTotals(invoiceId);
    expect(await invoiceState(db, invoiceId)).toEqual({ paid_amount: 0.001, status: "partially_paid" });
  });

  it("marks an invoice of total 0 paid, keeps a cancelled one cancelled, and ignores an unknown id", async () => {
    const invoiceId = await addInvoice(db, clientId, 0);
    await refreshInvoicePaidTotals(invoiceId);
    expect(await invoiceState(db, invoiceId)).toEqual({ paid_amount: 0, status: "paid" });
    const cancelled = await addInvoice(db, clientId, 100, "FC-00013");
    await recordInvoicePayment(payment(cancelled, { amount: 40, invoiceNumber: "FC-00013" }));
    await db.execute("UPDATE invoices SET status = 'cancelled' WHERE id = ?", [cancelled]);
    await refreshInvoicePaidTotals(cancelled);
    expect(await invoiceState(db, cancelled)).toEqual({ paid_amount: 40, status: "cancelled" });
    await expect(refreshInvoicePaidTotals(99999)).resolves.toBeUndefined();
  });

  it("judges paid in whole millimes: 12.899 + 0.001 pays 12.900", async () => {
    const invoiceId = await addInvoice(db, clientId, 12.9);
    await recordInvoicePayment(payment(invoiceId, { amount: 12.899 }));
    expect(await invoiceState(db, invoiceId)).toEqual({ paid_amount: 12.899, status: "partially_paid" });
    await recordInvoicePayment(payment(invoiceId, { amount: 0.001 }));
    expect(await invoiceState(db, invoiceId)).toEqual({ paid_amount: 12.9, status: "paid" });
  });
});

describe("payment conditions", () => {
  it("tell counting payments and money actually received apart", async () => {
    const invoiceId = await addInvoice(db, clientId, 10000);
    const add = async (method: string, type = "reglement_facture", counts = 1) =>
      (
        await db.execute(
          "INSERT INTO reglements (client_id, invoice_id, type, amount, date, payment_method, counts_for_invoice) VALUES (?, ?, ?, 1, '2024-03-01', ?, ?)",
          [clientId, invoiceId, type, method, counts],
        )
      ).lastInsertId;
    const instrument = async (reglementId: number, status: string) =>
      db.execute(
        `INSERT INTO portefeuille_items (reglement_id, type, reference, client_name, amount, payment_date, due_date, status)
         VALUES (?, 'check', 'R', 'X', 1, '2024-03-01', '2024-03-01', ?)`,
        [reglementId, status],
      );
    const cash = await add("cash");
    const advance = await add("cash", "avance");
    await add("avance");
    await add("avoir");
    const held = await add("check");
    await instrument(held, "en_portefeuille");
    const bounced = await add("check", "reglement_facture", 0);
    await instrument(bounced, "impaye");
    const lost = await add("traite", "reglement_facture", 0);
    await instrument(lost, "perte");

    const effective = await rows<{ id: number }>(db, `SELECT r.id FROM reglements r WHERE ${effectivePaymentSql} ORDER BY r.id`);
    expect(effective.map((r) => r.id)).toEqual([cash, advance, held]);
    const counting = await rows<{ n: number }>(db, `SELECT COUNT(*) AS n FROM reglements WHERE ${countsForInvoiceSql}`);
    expect(counting[0].n).toBe(5);
  });
});
