import { describe, expect, it } from "vitest";
import { depositInstrumentToBank, markInstrumentUnpaid, settleUnpaidInstrument } from "../../treasury/instruments/instruments";
import { applyAdvanceToInvoice, recordClientAdvance } from "../../treasury/payments/advances";
import { addBankAccount, addClient, withTreasuryHost } from "../../treasury/testing/fixture";
import { getReport } from "./getReport";
import { getClientLedgerEntries, listReportClients } from "./ledgerReports";
import { reportCellText } from "./queryHelpers";
import { reportCellValue } from "./reportWorkbook";
import { addDatedInvoice, db, documentNumberOf, pay } from "./testing/reportFixture";

withTreasuryHost();

// A client who paid 300.000 in advance on 1 May and had it applied in full to an invoice of 10 May.
async function advanceAppliedInFull(applicationDate = "2024-05-10") {
  const client = await addClient(db, "Société Alpha");
  const advance = await recordClientAdvance(null, client, 300, "2024-05-01", "cash");
  const created = await addDatedInvoice(client, 300, "2024-05-10");
  // A high invoice id, so the order on one day comes from the ranks and not from the ids.
  await db.execute("UPDATE invoices SET id = 9000 WHERE id = ?", [created]);
  await applyAdvanceToInvoice({ invoiceId: 9000, amount: 300, date: applicationDate });
  return { client, advance, invoiceNumber: await documentNumberOf(9000) };
}

describe("client sheet", () => {
  it("lists invoices, then payments and advances, then applications on one day, and labels each", async () => {
    const { client, advance, invoiceNumber } = await advanceAppliedInFull();
    const other = await addDatedInvoice(client, 100, "2024-05-12");
    const otherNumber = await documentNumberOf(other);
    await pay(other, client, 60, "2024-05-12", "check", { reference: " CH-77 ", dueDate: "2024-06-01" });
    await pay(other, client, 40, "2024-05-13", "cash", { reference: "REC-1" });
    await addDatedInvoice(client, 0, "2024-05-14");

    const sheet = await getReport("fiche_client", { clientId: client });
    expect(sheet.rows).toEqual([
      { date: "2024-05-01", label: "Paiement (Espèces)", debit: null, credit: 300 },
      { date: "2024-05-10", label: `Facture N° : ${invoiceNumber}`, debit: 300, credit: null },
      { date: "2024-05-10", label: `Paiement (Avance) pour facture N° : ${invoiceNumber}`, debit: null, credit: 300 },
      { date: "2024-05-10", label: `Apurement avance N° ${advance} sur facture N° : ${invoiceNumber}`, debit: 300, credit: null },
      { date: "2024-05-12", label: `Facture N° : ${otherNumber}`, debit: 100, credit: null },
      { date: "2024-05-12", label: `Paiement (Chèque) CH-77 pour facture N° : ${otherNumber}`, debit: null, credit: 60 },
      { date: "2024-05-13", label: `Paiement (Espèces) pour facture N° : ${otherNumber}`, debit: null, credit: 40 },
      { date: "2024-05-14", label: expect.stringMatching(/^Facture N° : /), debit: null, credit: null },
    ]);
    expect(sheet.infoLines).toEqual(["Client : Société Alpha", "Période : Toutes périodes"]);
    expect(sheet.fileNameSuffix).toBe("Société Alpha");
  });

  it("orders a day by its date alone: an invoice stored with a time of day comes before that day's payment", async () => {
    const client = await addClient(db, "Société Alpha");
    const invoice = await addDatedInvoice(client, 100, "2026-05-31 23:59:00");
    await pay(invoice, client, 100, "2026-05-31");
    const sheet = await getReport("fiche_client", { clientId: client, dateFrom: "2026-05-31", dateTo: "2026-05-31" });
    expect(sheet.rows.map((row) => [row.date, row.debit, row.credit])).toEqual([
      ["2026-05-31", 100, null],
      ["2026-05-31", null, 100],
    ]);
    // The same day on screen and in the workbook (the time of day is no zone's midnight).
    expect(reportCellText(sheet.rows[0].date, "date")).toBe("31/05/2026");
    expect(reportCellValue(sheet.rows[0].date, "date")).toEqual(new Date(Date.UTC(2026, 4, 31)));
  });

  it("dates an allocation without its own date by its invoice, in the period and in the entry", async () => {
    const { client } = await advanceAppliedInFull("2024-05-20");
    await db.execute("UPDATE avance_allocations SET date = ''");
    const sheet = await getReport("fiche_client", { clientId: client, dateFrom: "2024-05-10", dateTo: "2024-05-10" });
    expect(sheet.rows.map((row) => [row.date, String(row.label).split(" ")[0]])).toEqual([
      ["2024-05-10", "Facture"],
      ["2024-05-10", "Apurement"],
    ]);
    expect(sheet.infoLines?.[1]).toBe("Période : Du 10/05/2024 au 10/05/2024");
  });

  it("names the client as not found and keeps both info lines when there is no entry", async () => {
    const sheet = await getReport("fiche_client", { clientId: 424242, dateTo: "2024-01-31" });
    expect(sheet).toMatchObject({ rows: [], infoLines: ["Client : —", "Période : Jusqu'au 31/01/2024"] });
    expect(sheet.fileNameSuffix).toBeUndefined();
  });
});

describe("client balances", () => {
  it("balances an advance applied in full by period, and sorts clients in French", async () => {
    await advanceAppliedInFull();
    for (const name of ["éric", "Zoé", "alain"]) {
      const client = await addClient(db, name);
      await addDatedInvoice(client, 10, "2024-05-02");
    }
    const all = await getReport("solde_clients");
    expect(all.rows.map((row) => [row.client, row.debit, row.credit, row.solde])).toEqual([
      ["alain", 10, 0, 10],
      ["éric", 10, 0, 10],
      ["Société Alpha", 600, 600, 0],
      ["Zoé", 10, 0, 10],
    ]);
    const advanceOnly = await getReport("solde_clients", { dateFrom: "2024-05-01", dateTo: "2024-05-01" });
    expect(advanceOnly.rows).toEqual([{ client: "Société Alpha", debit: 0, credit: 300, solde: -300 }]);
    expect(advanceOnly.infoLines).toEqual(["Période : Du 01/05/2024 au 01/05/2024"]);
    expect((await getReport("solde_clients", { dateFrom: "2025-01-01" })).rows).toEqual([]);
  });

  it("sums each client's ledger entries, clients of one name in the order of their first entry", async () => {
    // Two clients named alike: the later-created one has the earlier entry and comes first.
    const late = await addClient(db, "Dupont");
    const early = await addClient(db, "dupont");
    const lateInvoice = await addDatedInvoice(late, 50.5, "2024-06-01");
    await addDatedInvoice(early, 20, "2024-01-01 09:30:00");
    await pay(lateInvoice, late, 10.25, "2024-06-02", "check", { reference: "CH-1", dueDate: "2024-07-01" });
    await pay(lateInvoice, late, 5, "2024-06-03");
    const cancelled = await addDatedInvoice(early, 999, "2024-02-01", "cancelled");
    // A payment of a cancelled invoice (left out) and an amount stored as text that is no number
    // (counted 0).
    await db.execute(
      "INSERT INTO reglements (client_id, invoice_id, type, amount, date, payment_method) VALUES (?, ?, 'reglement_facture', 7, '2024-02-02', 'cash')",
      [early, cancelled],
    );
    await db.execute(
      "INSERT INTO reglements (client_id, invoice_id, type, amount, date, payment_method) VALUES (?, ?, 'reglement_facture', '1,5', '2024-06-05', 'cash')",
      [late, lateInvoice],
    );

    for (const filters of [{}, { dateFrom: "2024-01-01", dateTo: "2024-06-02" }]) {
      const sums = new Map<string, { client: string; debit: number; credit: number }>();
      for (const entry of await getClientLedgerEntries(filters, null)) {
        const key = String(entry.client_id);
        const sum = sums.get(key) ?? { client: entry.client_name, debit: 0, credit: 0 };
        sum.debit += entry.debit;
        sum.credit += entry.credit;
        sums.set(key, sum);
      }
      const expected = [...sums.values()].map((sum) => ({ ...sum, solde: Math.round((sum.debit - sum.credit) * 1000) / 1000 }));
      expected.sort((a, b) => a.client.localeCompare(b.client, "fr", { sensitivity: "base" }));
      expect((await getReport("solde_clients", filters)).rows).toEqual(expected);
    }
    const all = await getReport("solde_clients");
    expect(all.rows).toEqual([
      { client: "dupont", debit: 20, credit: 0, solde: 20 },
      { client: "Dupont", debit: 50.5, credit: 15.25, solde: 35.25 },
    ]);
  });

  it("balances each client by its entries as its sheet shows them, to the millime", async () => {
    // Amounts stored with four decimals, as another program may write them: the sheet shows 1.000
    // for 1.0005 (just below the half as a double) and 0.063 for 0.0625.
    const client = await addClient(db, "Société Alpha");
    const first = await addDatedInvoice(client, 1, "2024-05-01");
    const second = await addDatedInvoice(client, 1, "2024-05-02");
    await db.execute("UPDATE invoices SET total_amount = 1.0005 WHERE id IN (?, ?)", [first, second]);
    for (const invoice of [first, second]) await pay(invoice, client, 1, "2024-05-03");
    await db.execute("UPDATE reglements SET amount = 0.0625");
    const sheet = await getReport("fiche_client", { clientId: client });
    const shown = (key: "debit" | "credit") => sheet.rows.reduce((sum, row) => sum + Math.round(Number(row[key] ?? 0) * 1000), 0) / 1000;
    expect([shown("debit"), shown("credit")]).toEqual([2, 0.126]);
    expect((await getReport("solde_clients")).rows).toEqual([{ client: "Société Alpha", debit: 2, credit: 0.126, solde: 1.874 }]);
  });

  it("counts an advance whose cheque bounced once, by the cash that settled it", async () => {
    const client = await addClient(db, "Société Alpha");
    await recordClientAdvance(null, client, 50, "2024-05-01", "check", "CH-9", "BIAT", "2024-05-15");
    const [instrument] = await db.select<{ id: number }>("SELECT id FROM portefeuille_items");
    await depositInstrumentToBank(instrument.id, await addBankAccount(db));
    await markInstrumentUnpaid(instrument.id);
    await settleUnpaidInstrument(instrument.id, { date: "2024-05-20", paymentMethod: "cash" });
    expect((await getReport("fiche_client", { clientId: client })).rows).toEqual([
      { date: "2024-05-20", label: "Paiement (Espèces)", debit: null, credit: 50 },
    ]);
    expect((await getReport("solde_clients")).rows).toEqual([{ client: "Société Alpha", debit: 0, credit: 50, solde: -50 }]);
  });

  it("offers every client by name without regard to case", async () => {
    const b = await addClient(db, "beta");
    const a = await addClient(db, "Alpha");
    const c = await addClient(db, " ", "Gamma");
    expect(await listReportClients()).toEqual([
      { id: a, name: "Alpha" },
      { id: b, name: "beta" },
      { id: c, name: "Gamma" },
    ]);
  });
});
