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
import {
  applyAdvanceToInvoice,
  deleteAdvanceApplication,
  deleteInvoiceAdvanceApplications,
  getAvailableAdvanceBalance,
  listOpenAdvances,
  planAdvanceAllocation,
  recordClientAdvance,
  updateAdvanceApplication,
} from "./advances";

let clientId: number;

withTreasuryHost();

// Advances of 100.000 (1 March, id 7), 50.000 (1 March, id 9) and 80.000 (28 February, id 12).
beforeEach(async () => {
  clientId = await addClient(db);
  for (const [id, amount, date] of [
    [7, 100, "2024-03-01"],
    [9, 50, "2024-03-01"],
    [12, 80, "2024-02-28"],
  ] as const) {
    await db.execute(
      "INSERT INTO reglements (id, client_id, type, amount, date, payment_method, destination) VALUES (?, ?, 'avance', ?, ?, 'cash', 'caisse')",
      [id, clientId, amount, date],
    );
  }
});

const applied = async () =>
  Object.fromEntries(
    (await rows<{ id: number; amount_applied: number }>(db, "SELECT id, amount_applied FROM reglements WHERE type = 'avance' ORDER BY id")).map(
      (r) => [r.id, r.amount_applied],
    ),
  );

describe("advance balance and open advances", () => {
  it("lists open counting advances oldest first and sums their remainders", async () => {
    await db.execute("UPDATE reglements SET amount_applied = 49.999 WHERE id = 9");
    expect((await listOpenAdvances(clientId)).map((a) => [a.id, a.remaining])).toEqual([
      [12, 80],
      [7, 100],
    ]);
    expect(await getAvailableAdvanceBalance(clientId)).toBe(180);
    // An advance whose cheque went unpaid no longer counts.
    await db.execute("UPDATE reglements SET counts_for_invoice = 0 WHERE id = 12");
    expect(await getAvailableAdvanceBalance(clientId)).toBe(100);
    expect(await getAvailableAdvanceBalance(await addClient(db, "Autre"))).toBe(0);
  });

  it("over advances stored with four decimals, offers the sum of their remainders as shown, and applies all of it", async () => {
    const other = await addClient(db, "Client B");
    // As another program stores them: 12 advances of 1.0005 (shown 1.000 each), and one of 2.0625
    // (shown 2.063) with 1.0005 applied, shown 1.063 left.
    const stored = [...Array<[number, number]>(12).fill([1.0005, 0]), [2.0625, 1.0005]];
    for (const [amount, amountApplied] of stored) {
      await db.execute(
        "INSERT INTO reglements (client_id, type, amount, amount_applied, date, payment_method, destination) VALUES (?, 'avance', ?, ?, '2024-03-01', 'cash', 'caisse')",
        [other, amount, amountApplied],
      );
    }
    expect((await listOpenAdvances(other)).map((a) => a.remaining)).toEqual([...Array<number>(12).fill(1), 1.063]);
    const available = await getAvailableAdvanceBalance(other);
    expect(available).toBe(13.063);
    const invoice = await addInvoice(db, other, 100);
    await applyAdvanceToInvoice({ invoiceId: invoice, amount: available, date: "2024-03-05" });
    expect([await getAvailableAdvanceBalance(other), await listOpenAdvances(other)]).toEqual([0, []]);
    expect(await invoiceState(db, invoice)).toEqual({ paid_amount: 13.063, status: "partially_paid" });
  });

  it("plans first in, first out and refuses a shortfall beyond the tolerance", () => {
    const open = [
      { id: 12, remaining: 80 },
      { id: 7, remaining: 100 },
    ].map((a) => ({ ...a, amount: a.remaining, amount_applied: 0, date: "", payment_method: "cash", sales_order_id: null, order_number: null }));
    expect(planAdvanceAllocation(open, 150)).toEqual([
      { avanceId: 12, take: 80 },
      { avanceId: 7, take: 70 },
    ]);
    expect(planAdvanceAllocation(open, 180.001)).toEqual([
      { avanceId: 12, take: 80 },
      { avanceId: 7, take: 100 },
    ]);
    expect(() => planAdvanceAllocation(open, 180.002)).toThrow("Solde d'avance insuffisant pour cette application.");
  });
});

describe("recordClientAdvance", () => {
  it("rounds the amount and refuses an unusable one, or a transfer without its account, before writing", async () => {
    const id = await recordClientAdvance(null, clientId, 25.0004, "2024-03-02", "cash");
    expect(await rows(db, "SELECT amount FROM reglements WHERE id = ?", [id])).toEqual([{ amount: 25 }]);
    expect(await rows(db, "SELECT amount FROM caisse_movements WHERE reglement_id = ?", [id])).toEqual([{ amount: 25 }]);
    const before = await dumpRows(db);
    for (const amount of [0, -3, 0.0004, Number.NaN, "dix" as unknown as number]) {
      await expect(recordClientAdvance(null, clientId, amount, "2024-03-02", "cash"), String(amount)).rejects.toThrow(
        "Le montant doit être positif.",
      );
    }
    await expect(recordClientAdvance(null, clientId, 10, "2024-03-02", "transfer", "VIR-1", "BIAT")).rejects.toThrow(
      "Le compte bancaire de destination est obligatoire pour un virement.",
    );
    expect(await dumpRows(db)).toEqual(before);
  });
});

describe("applyAdvanceToInvoice", () => {
  it("takes from the oldest advances first and never beyond what is left", async () => {
    const invoiceId = await addInvoice(db, clientId, 1000, "FC-00042");
    const result = await applyAdvanceToInvoice({ invoiceId, amount: 150, date: " 2024-03-10 ", createdBy: " Amel " });
    expect(result).toEqual({
      invoiceId,
      applicationReglementId: expect.any(Number),
      consumed: 150,
      newPaidAmount: 150,
      newReste: 850,
      status: "partially_paid",
    });
    expect(await applied()).toEqual({ 7: 70, 9: 0, 12: 80 });
    expect(await rows(db, "SELECT avance_reglement_id, amount, date, created_by FROM avance_allocations ORDER BY id")).toEqual([
      { avance_reglement_id: 12, amount: 80, date: "2024-03-10", created_by: "Amel" },
      { avance_reglement_id: 7, amount: 70, date: "2024-03-10", created_by: "Amel" },
    ]);
    const [application] = await rows(db, "SELECT * FROM reglements WHERE id = ?", [result.applicationReglementId]);
    expect(application).toMatchObject({
      type: "reglement_facture",
      payment_method: "avance",
      destination: null,
      invoice_suffix: "42",
      notes: "Application avance client",
      client_name_snapshot: "Société Alpha",
    });
    // No money moves when an advance is applied.
    expect(await rows(db, "SELECT * FROM caisse_movements")).toEqual([]);

    // What is left (80.000) can be applied once, with the 0.001 tolerance, and then nothing more.
    await applyAdvanceToInvoice({ invoiceId, amount: 80.001 });
    expect(await applied()).toEqual({ 7: 100, 9: 50, 12: 80 });
    expect(await getAvailableAdvanceBalance(clientId)).toBe(0);
    await expect(applyAdvanceToInvoice({ invoiceId, amount: 1 })).rejects.toThrow(
      "Montant trop élevé : avance disponible 0.000 TND.",
    );
    expect(await invoiceState(db, invoiceId)).toEqual({ paid_amount: 230.001, status: "partially_paid" });
    await expectTreasuryConsistent(db);
  });

  it("refuses before writing anything", async () => {
    const invoiceId = await addInvoice(db, clientId, 100);
    const settled = await addInvoice(db, clientId, 50);
    await db.execute(
      "INSERT INTO reglements (client_id, invoice_id, type, amount, date, payment_method) VALUES (?, ?, 'reglement_facture', 49.999, '2024-03-01', 'cash')",
      [clientId, settled],
    );
    const cases: [Parameters<typeof applyAdvanceToInvoice>[0], string][] = [
      [{ invoiceId, amount: 0.0004 }, "Le montant d'avance à appliquer doit être positif."],
      [{ invoiceId, amount: Number.NaN }, "Le montant d'avance à appliquer doit être positif."],
      [{ invoiceId: 99999, amount: 10 }, "Facture client introuvable."],
      [{ invoiceId: settled, amount: 1 }, "Cette facture est déjà soldée."],
      [{ invoiceId, amount: 100.002 }, "Montant trop élevé : reste à payer 100.000 TND."],
    ];
    for (const [input, message] of cases) await expect(applyAdvanceToInvoice(input)).rejects.toThrow(message);
    await db.execute("UPDATE reglements SET counts_for_invoice = 0 WHERE type = 'avance' AND id != 9");
    await expect(applyAdvanceToInvoice({ invoiceId, amount: 60 })).rejects.toThrow("Montant trop élevé : avance disponible 50.000 TND.");
    expect(await rows(db, "SELECT * FROM avance_allocations")).toEqual([]);
    expect(await applied()).toEqual({ 7: 0, 9: 0, 12: 0 });
  });

  it("never spends one balance twice, even when two applications are sent together", async () => {
    const first = await addInvoice(db, clientId, 1000);
    const second = await addInvoice(db, clientId, 1000);
    const outcomes = await Promise.allSettled([
      applyAdvanceToInvoice({ invoiceId: first, amount: 230 }),
      applyAdvanceToInvoice({ invoiceId: second, amount: 230 }),
    ]);
    expect(outcomes.map((o) => o.status).sort()).toEqual(["fulfilled", "rejected"]);
    expect(await getAvailableAdvanceBalance(clientId)).toBe(0);
    await expectTreasuryConsistent(db);
  });

  it("leaves nothing written when its last statement fails", async () => {
    const invoiceId = await addInvoice(db, clientId, 1000);
    await expectNothingWrittenWhenFailing(db, "invoices", "UPDATE", () => applyAdvanceToInvoice({ invoiceId, amount: 150 }));
  });
});

describe("changing and deleting applications", () => {
  it("re-plans a changed application from the oldest advance and gives everything back on delete", async () => {
    const invoiceId = await addInvoice(db, clientId, 1000);
    const { applicationReglementId: id } = await applyAdvanceToInvoice({ invoiceId, amount: 150, date: "2024-03-10" });
    await updateAdvanceApplication({ applicationReglementId: id, amount: 60, date: "" });
    expect(await applied()).toEqual({ 7: 0, 9: 0, 12: 60 });
    expect(await rows(db, "SELECT amount, date FROM reglements WHERE id = ?", [id])).toEqual([{ amount: 60, date: "2024-03-10" }]);
    await expectTreasuryConsistent(db);

    await deleteAdvanceApplication(id);
    expect(await applied()).toEqual({ 7: 0, 9: 0, 12: 0 });
    expect(await rows(db, "SELECT * FROM avance_allocations")).toEqual([]);
    expect(await invoiceState(db, invoiceId)).toEqual({ paid_amount: 0, status: "unpaid" });
  });

  it("refuses a change the advances or the invoice cannot carry", async () => {
    const invoiceId = await addInvoice(db, clientId, 200);
    const { applicationReglementId: id } = await applyAdvanceToInvoice({ invoiceId, amount: 150 });
    await expect(updateAdvanceApplication({ applicationReglementId: id, amount: 0 })).rejects.toThrow("Le montant doit être positif.");
    await expect(updateAdvanceApplication({ applicationReglementId: 99999, amount: 1 })).rejects.toThrow("Règlement introuvable.");
    await expect(updateAdvanceApplication({ applicationReglementId: 7, amount: 1 })).rejects.toThrow(
      "Ce règlement n'est pas une application d'avance.",
    );
    await expect(updateAdvanceApplication({ applicationReglementId: id, amount: 230.002 })).rejects.toThrow(
      "Montant trop élevé : avance disponible 230.000 TND.",
    );
    await expect(updateAdvanceApplication({ applicationReglementId: id, amount: 200.002 })).rejects.toThrow(
      "Montant trop élevé : reste à payer 200.000 TND.",
    );
  });

  it("holds only what a change adds within the rest due: saved unchanged or lowered on an invoice paid beyond its total, it passes", async () => {
    const invoiceId = await addInvoice(db, clientId, 200);
    const { applicationReglementId: id } = await applyAdvanceToInvoice({ invoiceId, amount: 150 });
    // A total that fell below what is paid, as older data may hold.
    await db.execute("UPDATE invoices SET total_amount = 100 WHERE id = ?", [invoiceId]);
    await updateAdvanceApplication({ applicationReglementId: id, amount: 150 });
    await updateAdvanceApplication({ applicationReglementId: id, amount: 120 });
    expect(await rows(db, "SELECT amount FROM reglements WHERE id = ?", [id])).toEqual([{ amount: 120 }]);
    await expect(updateAdvanceApplication({ applicationReglementId: id, amount: 130 })).rejects.toThrow(
      "Montant trop élevé : reste à payer 100.000 TND.",
    );
  });

  it("keeps the old application whole when the new plan falls short", async () => {
    const invoiceId = await addInvoice(db, clientId, 1000);
    const { applicationReglementId: id } = await applyAdvanceToInvoice({ invoiceId, amount: 150 });
    // The advance it drew on stops counting: the cap (which adds back its own allocations) passes,
    // the new plan cannot cover the amount.
    await db.execute("UPDATE reglements SET counts_for_invoice = 0 WHERE id = 12");
    const before = await rows(db, "SELECT * FROM avance_allocations ORDER BY id");
    await expect(updateAdvanceApplication({ applicationReglementId: id, amount: 200 })).rejects.toThrow(
      "Solde d'avance insuffisant pour cette application.",
    );
    expect(await rows(db, "SELECT * FROM avance_allocations ORDER BY id")).toEqual(before);
    expect(await applied()).toEqual({ 7: 70, 9: 0, 12: 80 });
    await expectNothingWrittenWhenFailing(db, "invoices", "UPDATE", () =>
      updateAdvanceApplication({ applicationReglementId: id, amount: 100 }),
    );
    await expectNothingWrittenWhenFailing(db, "reglements", "DELETE", () => deleteAdvanceApplication(id));
  });

  it("deletes only an advance application, together with any movement booked under it", async () => {
    const invoiceId = await addInvoice(db, clientId, 1000);
    const { applicationReglementId: id } = await applyAdvanceToInvoice({ invoiceId, amount: 150 });
    const cash = (
      await db.execute(
        "INSERT INTO reglements (client_id, invoice_id, type, amount, date, payment_method) VALUES (?, ?, 'reglement_facture', 20, '2024-03-01', 'cash')",
        [clientId, invoiceId],
      )
    ).lastInsertId;
    for (const reglementId of [cash, id]) {
      await db.execute(
        "INSERT INTO caisse_movements (date, amount, movement_type, source, reglement_id) VALUES ('2024-03-01', 20, 'credit', 'reglement_facture', ?)",
        [reglementId],
      );
    }
    const before = await dumpRows(db);
    await expect(deleteAdvanceApplication(7)).rejects.toThrow("Ce règlement n'est pas une application d'avance.");
    await expect(deleteAdvanceApplication(cash)).rejects.toThrow("Ce règlement n'est pas une application d'avance.");
    await expect(deleteAdvanceApplication(99999)).rejects.toThrow("Règlement introuvable.");
    expect(await dumpRows(db)).toEqual(before);

    await deleteAdvanceApplication(id);
    expect(await rows(db, "SELECT reglement_id FROM caisse_movements")).toEqual([{ reglement_id: cash }]);
    expect(await applied()).toEqual({ 7: 0, 9: 0, 12: 0 });
    await expectTreasuryConsistent(db);
  });

  it("removes every application of an invoice being deleted and reopens the advances", async () => {
    const invoiceId = await addInvoice(db, clientId, 1000);
    const other = await addInvoice(db, clientId, 1000);
    await applyAdvanceToInvoice({ invoiceId, amount: 100 });
    await applyAdvanceToInvoice({ invoiceId, amount: 30 });
    await applyAdvanceToInvoice({ invoiceId: other, amount: 20 });
    await expectNothingWrittenWhenFailing(db, "avance_allocations", "DELETE", () => deleteInvoiceAdvanceApplications(invoiceId));

    // A movement booked under an application goes with it.
    await db.execute(
      `INSERT INTO bank_account_movements (bank_account_id, date, amount, movement_type, source, reglement_id)
       SELECT ?, '2024-03-01', 5, 'credit', 'reglement_facture', MIN(id) FROM reglements WHERE invoice_id = ?`,
      [await addBankAccount(db), invoiceId],
    );
    await deleteInvoiceAdvanceApplications(invoiceId);
    expect(await rows(db, "SELECT * FROM bank_account_movements")).toEqual([]);
    expect(await rows(db, "SELECT COUNT(*) AS n FROM reglements WHERE invoice_id = ?", [invoiceId])).toEqual([{ n: 0 }]);
    expect(await rows(db, "SELECT invoice_id, amount FROM avance_allocations")).toEqual([{ invoice_id: other, amount: 20 }]);
    expect(await getAvailableAdvanceBalance(clientId)).toBe(210);
  });
});
