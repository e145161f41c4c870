import { describe, expect, it } from "vitest";
import { cashInstrumentAtCaisse } from "../../treasury/instruments/instruments";
import { applyAdvanceToInvoice, recordClientAdvance } from "../../treasury/payments/advances";
import { addBankAccount, addClient, withTreasuryHost } from "../../treasury/testing/fixture";
import { getReport } from "./getReport";
import { addDatedInvoice, db, instrumentOf, pay, returnUnpaid } from "./testing/reportFixture";

withTreasuryHost();

const numbers = async (kind: string, filters = {}) => (await getReport(kind, filters)).rows.map((row) => row.document_number);

describe("paid and unpaid invoices", () => {
  it("settles a remainder of at most one millime, compared in whole millimes", async () => {
    const client = await addClient(db);
    const cases: [string, number, number][] = [
      ["half a millime", 100.0005, 100],
      ["one millime", 100.001, 100],
      ["two millimes", 100.002, 100],
      ["zero total", 0, 0],
    ];
    const ids: Record<string, number> = {};
    for (const [name, total, paid] of cases) {
      ids[name] = await addDatedInvoice(client, total, "2024-03-01");
      if (paid) await pay(ids[name], client, paid, "2024-03-02");
    }
    const paid = await getReport("factures_payees");
    const unpaid = await getReport("factures_impayees");
    expect(paid.rows.map((row) => row.total_amount)).toEqual([100.0005, 100.001]);
    expect(paid.rows.map((row) => row.last_payment_date)).toEqual(["2024-03-02", "2024-03-02"]);
    expect(unpaid.rows).toEqual([
      expect.objectContaining({ total_amount: 100.002, paid_amount: 100, reste: 0.002, client_name: "Société Alpha", client_code: String(client) }),
    ]);
  });

  it("over amounts stored with four decimals, lists by the rest the row shows: shown total less shown paid", async () => {
    const client = await addClient(db);
    // [total, paid, rest shown, or null when settled] as another program stores them: 1.0015 is
    // shown 1.002, 1.0005 and 0.9995 are shown 1.000, 1.0625 is shown 1.063.
    const cases: [number, number, number | null][] = [
      [1.0015, 1.0005, 0.002],
      [1.0625, 1.062, null],
      [1.0005, 0.9995, null],
      [5.0625, 1.0005, 4.063],
    ];
    for (const [total, paid] of cases) {
      const invoice = await addDatedInvoice(client, total, "2024-03-01");
      await db.execute("UPDATE invoices SET paid_amount = ? WHERE id = ?", [paid, invoice]);
    }
    const unpaid = (await getReport("factures_impayees")).rows;
    expect(unpaid.map((row) => [row.total_amount, row.paid_amount, row.reste])).toEqual(
      cases.filter(([, , reste]) => reste !== null).map(([total, paid, reste]) => [total, paid, reste]),
    );
    expect((await getReport("factures_payees")).rows.map((row) => row.total_amount)).toEqual([1.0625, 1.0005]);
  });

  it("drops a cheque that went unpaid: the invoice is open again and its last payment is the one that counts", async () => {
    const client = await addClient(db);
    const account = await addBankAccount(db);
    const bounced = await addDatedInvoice(client, 50, "2024-03-01");
    await returnUnpaid(await pay(bounced, client, 50, "2024-03-04", "check", { reference: "CH-1", dueDate: "2024-03-20" }), account);
    const replaced = await addDatedInvoice(client, 50, "2024-03-02");
    await pay(replaced, client, 30, "2024-03-05");
    await returnUnpaid(await pay(replaced, client, 20, "2024-03-10", "check", { reference: "CH-2", dueDate: "2024-03-20" }), account);
    await pay(replaced, client, 20, "2024-03-07");

    expect((await getReport("factures_payees")).rows).toEqual([expect.objectContaining({ last_payment_date: "2024-03-07" })]);
    expect((await getReport("factures_impayees")).rows).toEqual([expect.objectContaining({ paid_amount: 0, reste: 50 })]);
  });

  it("filters and orders by the invoice date, leaves out cancelled invoices and rounds the list's amounts", async () => {
    const client = await addClient(db);
    await addDatedInvoice(client, 20, "2024-03-05 10:15:00");
    await addDatedInvoice(client, 10.0004, "2024-03-01");
    await addDatedInvoice(client, 30, "2024-03-02", "cancelled");
    await addDatedInvoice(client, 40, "");
    const list = await getReport("liste_factures", { dateFrom: " ", dateTo: "2024-03-05" });
    expect(list.rows.map((row) => [row.date, row.total_amount])).toEqual([
      ["2024-03-01", 10],
      ["2024-03-05 10:15:00", 20],
    ]);
    expect(await numbers("liste_factures")).toHaveLength(3);
    expect(await numbers("liste_factures", { dateFrom: "2024-03-05", dateTo: "2024-03-05" })).toEqual([
      list.rows[1].document_number,
    ]);
    expect(await numbers("liste_factures", { dateFrom: "2024-03-06", dateTo: "2024-03-01" })).toEqual([]);
  });
});

describe("advances", () => {
  async function advanceApplied(amount: number, applied: number): Promise<number> {
    const client = await addClient(db, `Client ${amount}`);
    const advance = await recordClientAdvance(null, client, amount, "2024-04-01", "cash");
    const invoice = await addDatedInvoice(client, applied, "2024-04-02");
    await applyAdvanceToInvoice({ invoiceId: invoice, amount: applied, date: "2024-04-03" });
    return advance;
  }

  it("settles an advance within one millime and shows the rest of the others", async () => {
    await advanceApplied(100.001, 100);
    await advanceApplied(100.002, 100);
    const settled = await getReport("avances_apurees");
    const open = await getReport("avances_non_apurees");
    expect(settled.rows).toEqual([
      expect.objectContaining({ ref_bc: "—", amount: 100.001, applied: 100, date_apurement: "2024-04-03" }),
    ]);
    expect(open.rows).toEqual([expect.objectContaining({ amount: 100.002, applied: 100, remaining: 0.002 })]);
    expect(open.columns.map((column) => column.header)).toContain("Montant initial");
  });

  it("over amounts stored with four decimals, keeps open the advances whose shown rest is above a millime, and shows that rest", async () => {
    const client = await addClient(db);
    for (const [amount, applied] of [
      [1.0015, 1.0005],
      [1.0625, 1.062],
    ]) {
      await db.execute("INSERT INTO reglements (client_id, type, amount, amount_applied, date, payment_method) VALUES (?, 'avance', ?, ?, '2024-04-01', 'cash')", [
        client,
        amount,
        applied,
      ]);
    }
    expect((await getReport("avances_non_apurees")).rows.map((row) => [row.amount, row.applied, row.remaining])).toEqual([[1.002, 1, 0.002]]);
    expect((await getReport("avances_apurees")).rows.map((row) => [row.amount, row.applied])).toEqual([[1.063, 1.062]]);
  });

  it("takes an allocation without its date as no settlement date", async () => {
    await advanceApplied(60, 60);
    await db.execute("UPDATE avance_allocations SET date = ''");
    expect((await getReport("avances_apurees")).rows).toEqual([expect.objectContaining({ date_apurement: null })]);
  });

  it("leaves an advance whose cheque went unpaid out of every advance list", async () => {
    const client = await addClient(db);
    const account = await addBankAccount(db);
    const advance = await recordClientAdvance(null, client, 80, "2024-04-01", "check", "CH-9", "BIAT", "2024-04-30");
    await returnUnpaid(advance, account);
    for (const kind of ["avances_apurees", "avances_non_apurees", "liste_avances"]) {
      expect((await getReport(kind)).rows, kind).toEqual([]);
    }
  });

  it("lists each advance once, with its method, reference and account", async () => {
    const client = await addClient(db, "Zeta", "Z");
    const account = await addBankAccount(db, "Compte Pro");
    await recordClientAdvance(null, client, 10, "2024-04-01", "cash", "ignored");
    await recordClientAdvance(null, client, 20, "2024-04-02", "transfer", " VIR-7 ", null, null, null, account);
    const inPortfolio = await recordClientAdvance(null, client, 30, "2024-04-03", "check", "CH-1", "BIAT", "2024-05-01");
    const cashed = await recordClientAdvance(null, client, 40, "2024-04-04", "traite", "TR-1", "BIAT", "2024-05-01");
    await cashInstrumentAtCaisse(await instrumentOf(cashed), "2024-04-10");
    // A second instrument naming the same advance must not double its row.
    await db.execute(
      `INSERT INTO portefeuille_items (reglement_id, type, reference, client_name, amount, payment_date, due_date, status)
       VALUES (?, 'check', 'CH-1b', 'Zeta', 30, '2024-04-03', '2024-05-01', 'encaisse')`,
      [inPortfolio],
    );
    const list = await getReport("liste_avances");
    expect(list.rows.map((row) => [row.amount, row.payment_method, row.reference, row.compte, row.order_number])).toEqual([
      [10, "Espèces", "ignored", "Caisse", "—"],
      [20, "Virement", "VIR-7", "Compte Pro", "—"],
      [30, "Chèque", "CH-1", "Portefeuille", "—"],
      [40, "Traite", "TR-1", "Caisse", "—"],
    ]);
  });
});

describe("unpaid instruments", () => {
  it("selects by due date and orders by due date, newest first on one day", async () => {
    const client = await addClient(db);
    const account = await addBankAccount(db);
    const invoice = await addDatedInvoice(client, 300, "2024-01-05");
    const cheque = (reference: string, due: string) =>
      pay(invoice, client, 100, "2024-01-10", "check", { reference, dueDate: due }).then((id) => returnUnpaid(id, account));
    const first = await cheque("CH-A", "2024-03-20");
    const second = await cheque("CH-B", "2024-03-20");
    await cheque("CH-C", "2024-03-15");
    const march = await getReport("impayes", { dateFrom: "2024-03-01", dateTo: "2024-03-31" });
    expect(march.rows.map((row) => row.reference)).toEqual(["CH-C", "CH-B", "CH-A"]);
    expect(march.rows[0]).toMatchObject({ type: "Chèque", amount: 100, payment_date: "2024-01-10", bank: "—", ccb: "—" });
    expect((await getReport("impayes", { dateFrom: "2024-01-01", dateTo: "2024-01-31" })).rows).toEqual([]);
    expect(second).toBeGreaterThan(first);
  });
});
