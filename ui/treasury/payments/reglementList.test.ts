import { beforeEach, describe, expect, it } from "vitest";
import { listedRows } from "../../data/testing/listedRows";
import { addBankAccount, addClient, addInvoice, db, withTreasuryHost } from "../testing/fixture";
import { recordInvoicePayment } from "./invoicePayments";
import { emptyReglementFilters, reglementListSource, type ReglementFilters } from "./reglementList";
import { filterReglements, reglementFooter } from "./testing/reglementListRule";

withTreasuryHost();
let clientId: number;
let accountId: number;
beforeEach(async () => {
  clientId = await addClient(db);
  accountId = await addBankAccount(db, "Compte A", 0);
});

const everyReglement = () => listedRows(reglementListSource(emptyReglementFilters()));

// The change dialog starts from the listed row: a column left out of the list would be saved blank.
it("lists each payment with every field its change dialog starts from", async () => {
  const payment = { clientId, clientName: "Société Alpha", invoiceNumber: "FC-00001", date: "2024-03-05" };
  await recordInvoicePayment({
    ...payment,
    invoiceId: await addInvoice(db, clientId, 500, "FC-00001"),
    amount: 200,
    paymentMethod: "traite",
    reference: "TR-7",
    bank: "STB",
    ccb: "0123",
    dueDate: "2024-05-31",
  });
  await recordInvoicePayment({
    ...payment,
    invoiceId: await addInvoice(db, clientId, 300, "FC-00002"),
    invoiceNumber: "FC-00002",
    amount: 300,
    paymentMethod: "transfer",
    reference: "VIR-3",
    bankAccountDestinationId: accountId,
  });
  const listed = await everyReglement();
  expect(listed).toMatchObject([
    { amount: 300, payment_method: "transfer", type: "reglement_facture", reference: "VIR-3", bank_account_destination_id: accountId, invoice_number: "FC-00002", received: true },
    { amount: 200, payment_method: "traite", reference: "TR-7", bank: "STB", ccb: "0123", due_date: "2024-05-31", invoice_number: "FC-00001", instrument_status: "en_portefeuille", received: true },
  ]);
  for (const row of listed) expect(row).toMatchObject({ date: "2024-03-05", client_name: expect.any(String), notes: null, order_number: null });
});

describe("the payments list's filters and footer in SQL", () => {
  // id, client's company name, type, method, date, amount.
  const PAYMENTS: [number, string, string, string, string, number][] = [
    [12, "Alpha 12", "reglement_facture", "cash", "2024-03-01", 10.5],
    [112, "SOCIÉTÉ ÉLAN", "avance", "cash", "2024-03-05 09:00:00", 100],
    [120, "société élan", "reglement_impaye", "cash", "2024-03-10", 20],
    [300, "100% Bio", "reglement_facture", "check", "2024-03-10", 36.7],
    [7, "A_B Import", "reglement_facture", "avance", "2024-03-31T23:59:59", 5],
    [8, "O'Neil", "reglement_facture", "avoir", "2024-04-01", 3],
    [1200, "  ", "avance", "transfer", "2024-03-10", 0.001],
    [45, "İnci", "reglement_facture", "cash", "2024-03-05", 1.234],
    [123456, "SOCIÉTÉ ÉLAN", "reglement_facture", "cash", "2024-02-29", 2],
  ];

  beforeEach(async () => {
    const clients = new Map<string, number>();
    for (const [id, societe, type, method, date, amount] of PAYMENTS) {
      if (!clients.has(societe)) clients.set(societe, await addClient(db, societe, ""));
      await db.execute("INSERT INTO reglements (id, client_id, type, payment_method, date, amount) VALUES (?, ?, ?, ?, ?, ?)", [
        id,
        clients.get(societe),
        type,
        method,
        date,
        amount,
      ]);
    }
    // Payment 300's cheque went unpaid: listed, but no money received.
    await db.execute(
      `INSERT INTO portefeuille_items (reglement_id, type, reference, client_name, amount, payment_date, due_date, status)
       VALUES (300, 'check', 'C-1', '100% Bio', 36.7, '2024-03-10', '2024-04-10', 'impaye')`,
    );
  });

  const ids = async (filters: Partial<ReglementFilters>) =>
    (await listedRows(reglementListSource({ ...emptyReglementFilters(), ...filters }))).map((row) => row.id);

  it("lists newest first, the later id first on one date, and finds a payment by the reference shown", async () => {
    expect(await ids({})).toEqual([8, 7, 1200, 300, 120, 112, 45, 12, 123456]);
    expect(await ids({ search: "00300" })).toEqual([300]);
    expect(await ids({ search: "300" })).toEqual([300]);
    expect(await ids({ search: "12" })).toEqual([1200, 120, 112, 12, 123456]);
    // The rows holding the widest values, for the columns' widths: the largest amount among them.
    expect((await reglementListSource(emptyReglementFilters()).widest()).map((row) => row.id)).toContain(112);
  });

  const SEARCHES = ["", "12", "00012", "00300", "0300", "0", "123456", "société", "SOCIÉTÉ", "ÉLAN", " élan", "élan ", "%", "_", "'", "İ", "i̇", "xyz"];
  const CRITERIA: Partial<ReglementFilters>[] = [
    ...SEARCHES.flatMap((search) => (["all", "avance", "reglement_facture"] as const).map((type) => ({ search, type }))),
    { from: "2024-03-05", to: "2024-03-31" },
    { from: "2024-03-10" },
    { to: "2024-03-05" },
    { from: "2024-03-31", to: "2024-03-31", type: "reglement_facture" },
    { search: "élan", from: "2024-03-01", to: "2024-03-10", type: "all" },
  ];

  it("keeps the rows, in the order, and gives the figures the in-memory rule gives", async () => {
    const every = await everyReglement();
    for (const criteria of CRITERIA) {
      const filters = { ...emptyReglementFilters(), ...criteria };
      const source = reglementListSource(filters);
      const expected = filterReglements(every, filters);
      const { count, figures } = await source.summary();
      expect({ criteria, rows: await listedRows(source) }).toEqual({ criteria, rows: expected });
      expect({ criteria, count, ...figures }).toEqual({ criteria, ...reglementFooter(expected) });
    }
  });
});
