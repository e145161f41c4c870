import { beforeEach, describe, expect, it } from "vitest";
import { listedRows } from "../../data/testing/listedRows";
import { getBankAccountBalance, getCaisseBalance } from "../cash/balances";
import { recordInvoicePayment } from "../payments/invoicePayments";
import { updateReglement } from "../payments/reglementChanges";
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
  cashInstrumentAtCaisse,
  createOutgoingInstrument,
  depositInstrumentToBank,
  getInstrument,
  listInstrumentHistory,
  listInstrumentsByStatus,
  listResolvedInstruments,
  markInstrumentCleared,
  markInstrumentLost,
  markInstrumentUnpaid,
  settleUnpaidInstrument,
  type InstrumentHistoryFilter,
  type InstrumentStatus,
  type ResolvedInstrumentFilter,
} from "./instruments";

const listedInstrumentsByStatus = (status: InstrumentStatus, bankAccountId?: number) => listedRows(listInstrumentsByStatus(status, bankAccountId));
const listedResolvedInstruments = (filter?: ResolvedInstrumentFilter) => listedRows(listResolvedInstruments(filter));
const listedInstrumentHistory = (filter?: InstrumentHistoryFilter) => listedRows(listInstrumentHistory(filter));

let clientId: number;
let accountId: number;
let invoiceId: number;

withTreasuryHost();
beforeEach(async () => {
  clientId = await addClient(db);
  accountId = await addBankAccount(db, "Compte A", 1000);
  invoiceId = await addInvoice(db, clientId, 500, "FC-00007");
});

// A cheque that paid the whole invoice, brought to `status` the way the lifecycle would.
async function chequeIn(status: InstrumentStatus): Promise<number> {
  await recordInvoicePayment({
    invoiceId,
    clientId,
    clientName: "Société Alpha",
    invoiceNumber: "FC-00007",
    amount: 500,
    date: "2024-03-01",
    paymentMethod: "check",
    reference: "CH-1",
    dueDate: "2024-03-31",
    bank: "STB",
  });
  const [{ id }] = await rows<{ id: number }>(db, "SELECT MAX(id) AS id FROM portefeuille_items");
  if (status === "en_portefeuille") return id;
  if (status === "encaisse") {
    await cashInstrumentAtCaisse(id, "2024-03-02");
    return id;
  }
  await depositInstrumentToBank(id, accountId);
  if (status === "en_banque") return id;
  await markInstrumentUnpaid(id);
  if (status === "apure") await settleUnpaidInstrument(id, { date: "2024-04-01", paymentMethod: "cash" });
  if (status === "perte") await markInstrumentLost(id, "2024-04-01");
  return id;
}

type Action = "deposit" | "cashIn" | "clear" | "unpaid" | "settle" | "lose";
const actions: Record<Action, (id: number) => Promise<void>> = {
  deposit: (id) => depositInstrumentToBank(id, accountId),
  cashIn: (id) => cashInstrumentAtCaisse(id, "2024-03-10"),
  clear: (id) => markInstrumentCleared(id, "2024-03-15"),
  unpaid: (id) => markInstrumentUnpaid(id),
  settle: (id) => settleUnpaidInstrument(id, { date: "2024-04-05", paymentMethod: "cash" }),
  lose: (id) => markInstrumentLost(id, "2024-04-06"),
};
const refusals: Record<Action, string> = {
  deposit: "Seuls les instruments en portefeuille peuvent être envoyés en banque.",
  cashIn: "Seuls les instruments en portefeuille peuvent être encaissés en caisse.",
  clear: "Seuls les instruments en banque peuvent être marqués encaissés.",
  unpaid: "Action réservée aux instruments en banque.",
  settle: "Seuls les instruments au statut impayé peuvent être apurés.",
  lose: "Seuls les instruments au statut impayé peuvent être marqués en perte.",
};

interface Outcome {
  status: InstrumentStatus;
  movements: string[]; // "table type source amount date", the rows the action added
  invoice: string; // invoice status after the action
}

// Every legal transition with what it writes; every other (state, action) pair is refused.
const legal: Partial<Record<InstrumentStatus, Partial<Record<Action, Outcome>>>> = {
  en_portefeuille: {
    deposit: { status: "en_banque", movements: [], invoice: "paid" },
    cashIn: { status: "encaisse", movements: ["caisse credit instrument_encaisse 500 2024-03-10"], invoice: "paid" },
  },
  en_banque: {
    clear: { status: "encaisse", movements: ["bank credit instrument_encaisse 500 2024-03-15"], invoice: "paid" },
    unpaid: { status: "impaye", movements: [], invoice: "unpaid" },
  },
  impaye: {
    settle: { status: "apure", movements: ["caisse credit reglement_impaye 500 2024-04-05"], invoice: "paid" },
    lose: { status: "perte", movements: [], invoice: "unpaid" },
  },
};

const states: InstrumentStatus[] = ["en_portefeuille", "en_banque", "encaisse", "impaye", "apure", "perte"];
const table = states.flatMap((state) => (Object.keys(actions) as Action[]).map((action) => [state, action] as const));

async function movementLines(): Promise<string[]> {
  const caisse = await rows<{ t: string }>(
    db,
    "SELECT 'caisse ' || movement_type || ' ' || source || ' ' || amount || ' ' || date AS t FROM caisse_movements ORDER BY id",
  );
  const bank = await rows<{ t: string }>(
    db,
    "SELECT 'bank ' || movement_type || ' ' || source || ' ' || amount || ' ' || date AS t FROM bank_account_movements ORDER BY id",
  );
  return [...caisse, ...bank].map((r) => r.t.replace(/\.0 /, " "));
}

describe("instrument lifecycle", () => {
  it.each(table)("%s + %s", async (state, action) => {
    const id = await chequeIn(state);
    const movementsBefore = await movementLines();
    const expected = legal[state]?.[action];
    if (!expected) {
      const before = await dumpRows(db);
      await expect(actions[action](id)).rejects.toThrow(refusals[action]);
      expect(await dumpRows(db)).toEqual(before);
      return;
    }
    await actions[action](id);
    expect((await getInstrument(id))?.status).toBe(expected.status);
    const added = (await movementLines()).filter((line, i) => movementsBefore[i] !== line);
    expect(added).toEqual(expected.movements);
    expect((await invoiceState(db, invoiceId)).status).toBe(expected.invoice);
    // A second click on the same action is refused and books nothing more.
    const after = await dumpRows(db);
    await expect(actions[action](id)).rejects.toThrow(refusals[action]);
    expect(await dumpRows(db)).toEqual(after);
    await expectTreasuryConsistent(db);
  });

  it("applies a transition once when two clicks arrive together", async () => {
    const id = await chequeIn("en_portefeuille");
    const outcomes = await Promise.allSettled([cashInstrumentAtCaisse(id, "2024-03-10"), cashInstrumentAtCaisse(id, "2024-03-10")]);
    expect(outcomes.map((o) => o.status).sort()).toEqual(["fulfilled", "rejected"]);
    expect(await getCaisseBalance()).toBe(500);
  });

  it("refuses a missing instrument and a legacy one at the bank without deposit account", async () => {
    await expect(depositInstrumentToBank(99999, accountId)).rejects.toThrow("Instrument introuvable.");
    await expect(settleUnpaidInstrument(99999, { date: "2024-01-01", paymentMethod: "cash" })).rejects.toThrow("Instrument introuvable.");
    const id = await chequeIn("en_portefeuille");
    await db.execute("UPDATE portefeuille_items SET status = 'en_banque' WHERE id = ?", [id]);
    await expect(markInstrumentCleared(id, "2024-03-15")).rejects.toThrow("Compte bancaire de dépôt manquant.");
  });

  it("clears an outgoing instrument as a debit and never lets it go unpaid", async () => {
    const id = await createOutgoingInstrument({
      depense_id: null,
      type: "check",
      reference: "OUT-1",
      display_label: "Loyer",
      amount: 250,
      payment_date: "2024-03-01",
      due_date: "2024-03-30",
      bank: "BIAT",
      ccb: null,
      bank_account_id: accountId,
    });
    expect(await getInstrument(id)).toMatchObject({ status: "en_banque", origin: "depense", reglement_id: null });
    await expect(markInstrumentUnpaid(id)).rejects.toThrow(
      "L'action 'Impayé' n'est pas disponible pour les instruments sortants (chèques/traites émis).",
    );
    await markInstrumentCleared(id, "2024-03-30");
    expect(await rows(db, "SELECT movement_type, source, amount, portefeuille_item_id, reference FROM bank_account_movements")).toEqual([
      { movement_type: "debit", source: "depense", amount: 250, portefeuille_item_id: id, reference: "OUT-1" },
    ]);
    expect(await getBankAccountBalance(accountId)).toBe(750);
  });

  it("leaves nothing written when a transition's later statement fails", async () => {
    const held = await chequeIn("en_portefeuille");
    await expectNothingWrittenWhenFailing(db, "caisse_movements", "INSERT", () => cashInstrumentAtCaisse(held, "2024-03-10"));
    await depositInstrumentToBank(held, accountId);
    await expectNothingWrittenWhenFailing(db, "bank_account_movements", "INSERT", () => markInstrumentCleared(held, "2024-03-10"));
    await expectNothingWrittenWhenFailing(db, "invoices", "UPDATE", () => markInstrumentUnpaid(held));
    await markInstrumentUnpaid(held);
    await expectNothingWrittenWhenFailing(db, "invoices", "UPDATE", () =>
      settleUnpaidInstrument(held, { date: "2024-04-01", paymentMethod: "check", reference: "N", dueDate: "2024-05-01" }),
    );
    await expectNothingWrittenWhenFailing(db, "invoices", "UPDATE", () => markInstrumentLost(held, "2024-04-01"));
  });
});

describe("settling an unpaid instrument", () => {
  it("by cheque: a new instrument in the portfolio points back to the settled one", async () => {
    const id = await chequeIn("impaye");
    expect(await invoiceState(db, invoiceId)).toEqual({ paid_amount: 0, status: "unpaid" });
    expect(await rows(db, "SELECT counts_for_invoice FROM reglements")).toEqual([{ counts_for_invoice: 0 }]);
    await settleUnpaidInstrument(id, { date: "2024-04-01", paymentMethod: "check", reference: "  CH-NEW  ", dueDate: "2024-05-01" });

    const [settlement] = await rows<Record<string, unknown>>(db, "SELECT * FROM reglements WHERE type = 'reglement_impaye'");
    expect(settlement).toMatchObject({
      client_id: clientId,
      invoice_id: invoiceId,
      invoice_suffix: "7",
      amount: 500,
      reference: "CH-NEW",
      bank: "STB",
      due_date: "2024-05-01",
      destination: "portefeuille",
      portefeuille_status: "en_portefeuille",
      client_name_snapshot: "Société Alpha",
      counts_for_invoice: 1,
    });
    expect(await rows(db, "SELECT reference, status, original_impaye_id, invoice_id, invoice_number, reglement_id FROM portefeuille_items WHERE id != ?", [id])).toEqual([
      { reference: "CH-NEW", status: "en_portefeuille", original_impaye_id: id, invoice_id: invoiceId, invoice_number: "FC-00007", reglement_id: settlement.id },
    ]);
    expect(await rows(db, "SELECT status, resolution_type, resolved_at, resolved_by_reglement_id FROM portefeuille_items WHERE id = ?", [id])).toEqual([
      { status: "apure", resolution_type: "apurement", resolved_at: "2024-04-01", resolved_by_reglement_id: settlement.id },
    ]);
    expect(await invoiceState(db, invoiceId)).toEqual({ paid_amount: 500, status: "paid" });
    expect(await movementLines()).toEqual([]);
    await expectTreasuryConsistent(db);
  });

  it("by transfer on the given account, with the instrument's reference or AP- and its id", async () => {
    const id = await chequeIn("impaye");
    await settleUnpaidInstrument(id, { date: "2024-04-01", paymentMethod: "transfer", bankAccountDestinationId: accountId });
    expect(await rows(db, "SELECT reference, source, amount FROM bank_account_movements")).toEqual([
      { reference: "CH-1", source: "reglement_impaye", amount: 500 },
    ]);
    expect(await getBankAccountBalance(accountId)).toBe(1500);

    // The first invoice is paid again by the settlement: the second cheque pays another one.
    invoiceId = await addInvoice(db, clientId, 500, "FC-00008");
    const second = await chequeIn("impaye");
    await db.execute("UPDATE portefeuille_items SET reference = '' WHERE id = ?", [second]);
    await settleUnpaidInstrument(second, { date: "2024-04-02", paymentMethod: "cash" });
    expect(await rows(db, "SELECT reference FROM reglements WHERE type = 'reglement_impaye' ORDER BY id")).toEqual([
      { reference: "CH-1" },
      { reference: `AP-${second}` },
    ]);
    await expectTreasuryConsistent(db);
  });

  it("refuses incomplete requests, and an instrument without a payment, before writing", async () => {
    const id = await chequeIn("impaye");
    const before = await dumpRows(db);
    const cases: [Parameters<typeof settleUnpaidInstrument>[1], string][] = [
      [{ date: "", paymentMethod: "cash" }, "La date d'apurement est obligatoire."],
      [{ date: "2024-04-01", paymentMethod: "transfer" }, "Le compte bancaire de destination est obligatoire pour un virement."],
      [{ date: "2024-04-01", paymentMethod: "check", reference: "  ", dueDate: "2024-05-01" }, "Référence et échéance sont obligatoires pour un chèque/traite."],
      [{ date: "2024-04-01", paymentMethod: "traite", reference: "T" }, "Référence et échéance sont obligatoires pour un chèque/traite."],
    ];
    for (const [request, message] of cases) await expect(settleUnpaidInstrument(id, request)).rejects.toThrow(message);
    expect(await dumpRows(db)).toEqual(before);

    // An instrument that came with a receipt has no payment to copy: it can only be written off.
    const receipt = (
      await db.execute(
        `INSERT INTO portefeuille_items (type, reference, client_name, amount, payment_date, due_date, status)
         VALUES ('traite', 'R-1', 'Client B', 80, '2024-03-01', '2024-03-01', 'impaye')`,
      )
    ).lastInsertId;
    const beforeReceipt = await dumpRows(db);
    await expect(settleUnpaidInstrument(receipt, { date: "2024-04-01", paymentMethod: "cash" })).rejects.toThrow(
      "Impossible de créer l'opération d'apurement.",
    );
    expect(await dumpRows(db)).toEqual(beforeReceipt);
    await markInstrumentLost(receipt, "2024-04-03");
    expect(await rows(db, "SELECT status, resolution_type, resolved_at FROM portefeuille_items WHERE id = ?", [receipt])).toEqual([
      { status: "perte", resolution_type: "perte", resolved_at: "2024-04-03" },
    ]);
  });
});

// The invoice of 500 is paid by a cheque that comes back unpaid; whatever is done to it and in
// whatever order, the invoice is never paid beyond its total and the cash box takes in only what
// was settled.
describe("an unpaid cheque whose payment changes", () => {
  const change = (amount: number) => async (id: number) => {
    const [{ reglement_id }] = await rows<{ reglement_id: number }>(db, "SELECT reglement_id FROM portefeuille_items WHERE id = ?", [id]);
    await updateReglement({ id: reglement_id, date: "2024-03-01", amount, reference: "CH-1", due_date: "2024-03-31", bank: "STB" });
  };
  const refused = (step: (id: number) => Promise<void>, message: string) => async (id: number) => {
    const before = await dumpRows(db);
    await expect(step(id)).rejects.toThrow(message);
    expect(await dumpRows(db)).toEqual(before);
  };
  const payCash = async () => {
    await recordInvoicePayment({ invoiceId, clientId, clientName: "Société Alpha", invoiceNumber: "FC-00007", amount: 500, date: "2024-03-20", paymentMethod: "cash" });
  };
  const cases: [string, ((id: number) => Promise<void>)[], number, number][] = [
    ["raised above the invoice while unpaid, then settled", [actions.deposit, actions.unpaid, refused(change(600), "Montant trop élevé : reste à payer 500.000 TND."), actions.settle], 500, 500],
    ["raised above the invoice at the bank, then unpaid and settled", [actions.deposit, refused(change(600), "Montant trop élevé : reste à payer 500.000 TND."), actions.unpaid, actions.settle], 500, 500],
    ["lowered while unpaid, then settled", [actions.deposit, actions.unpaid, change(300), actions.settle], 300, 300],
    ["paid again in cash while unpaid, then settled", [actions.deposit, actions.unpaid, payCash, refused(actions.settle, "Montant trop élevé : reste à payer 0.000 TND."), actions.lose], 500, 500],
    // Saved again at its own 500 it is accepted: only what a change adds is held within the rest.
    ["paid in part in cash while unpaid, then saved unchanged and raised", [actions.deposit, actions.unpaid, async () => {
      await recordInvoicePayment({ invoiceId, clientId, clientName: "Société Alpha", invoiceNumber: "FC-00007", amount: 200, date: "2024-03-20", paymentMethod: "cash" });
    }, change(500), refused(change(600), "Montant trop élevé : reste à payer 300.000 TND."), change(300), actions.settle], 500, 500],
  ];
  it.each(cases)("%s", async (_case, steps, paid, cash) => {
    const id = await chequeIn("en_portefeuille");
    for (const step of steps) await step(id);
    expect((await invoiceState(db, invoiceId)).paid_amount).toBe(paid);
    expect(await getCaisseBalance()).toBe(cash);
    await expectTreasuryConsistent(db);
  });
});

describe("instrument lists", () => {
  async function item(fields: Record<string, unknown>): Promise<number> {
    const row = {
      type: "check",
      reference: "R",
      client_name: "Client",
      amount: 10,
      payment_date: "2024-03-01",
      due_date: "2024-03-01",
      status: "en_portefeuille",
      origin: "client",
      ...fields,
    };
    const columns = Object.keys(row);
    return (
      await db.execute(`INSERT INTO portefeuille_items (${columns.join(", ")}) VALUES (${columns.map(() => "?").join(", ")})`, Object.values(row))
    ).lastInsertId;
  }

  it("lists by status and account, nearest due date first, newest first within a day", async () => {
    const other = await addBankAccount(db, "Compte B");
    const a = await item({ status: "en_banque", bank_account_id: accountId, due_date: "2024-05-01" });
    const b = await item({ status: "en_banque", bank_account_id: accountId, due_date: "2024-04-01" });
    const c = await item({ status: "en_banque", bank_account_id: accountId, due_date: "2024-04-01" });
    await item({ status: "en_banque", bank_account_id: other, due_date: "2024-01-01" });
    const listed = await listedInstrumentsByStatus("en_banque", accountId);
    expect(listed.map((r) => r.id)).toEqual([c, b, a]);
    expect(listed[0].deposit_account_name).toBe("Compte A");
    expect(await listedInstrumentsByStatus("en_banque")).toHaveLength(4);
    // The rows holding the widest values of each portfolio list, for the columns' widths.
    for (const source of [listInstrumentsByStatus("en_banque"), listInstrumentHistory(), listResolvedInstruments()]) {
      await expect(source.widest()).resolves.toBeInstanceOf(Array);
    }
    expect((await listInstrumentsByStatus("en_banque", accountId).widest()).map((row) => row.id)).toContain(a);
  });

  it("lists resolved instruments by kind and resolution day", async () => {
    const settled = await item({ status: "apure", resolution_type: "apurement", resolved_at: "2024-04-10" });
    const lost = await item({ status: "perte", resolution_type: "perte", payment_date: "2024-02-01" });
    expect((await listedResolvedInstruments({ resolutionKind: "apurement" })).map((r) => r.id)).toEqual([settled]);
    expect((await listedResolvedInstruments({ resolutionKind: "perte" })).map((r) => r.id)).toEqual([lost]);
    expect((await listedResolvedInstruments()).map((r) => r.id)).toEqual([settled, lost]);
    // Without resolved_at an instrument is placed on its payment date.
    expect((await listedResolvedInstruments({ dateFrom: "2024-01-15", dateTo: " 2024-02-15 " })).map((r) => r.id)).toEqual([lost]);
  });

  it("keeps outgoing instruments out of the history and finds a client whatever the case", async () => {
    const incoming = await item({ client_name: "SOCIÉTÉ BETA SARL", type: "traite", payment_date: "2024-03-05" });
    const older = await item({ client_name: "Gamma", payment_date: "", due_date: "2024-02-01" });
    await item({ origin: "depense", client_name: "beta fournisseur", status: "en_banque" });
    expect((await listedInstrumentHistory()).map((r) => r.id)).toEqual([incoming, older]);
    expect((await listedInstrumentHistory({ client: " beta " })).map((r) => r.id)).toEqual([incoming]);
    // Both sides lower-cased as the page lower-cases: accented capitals too.
    expect((await listedInstrumentHistory({ client: "SOCIÉTÉ" })).map((r) => r.id)).toEqual([incoming]);
    expect((await listedInstrumentHistory({ client: "société beta" })).map((r) => r.id)).toEqual([incoming]);
    expect((await listedInstrumentHistory({ type: "check" })).map((r) => r.id)).toEqual([older]);
    expect((await listedInstrumentHistory({ dateTo: "2024-02-28" })).map((r) => r.id)).toEqual([older]);
    // A typed "_" is the character itself, not a wildcard.
    const underscored = await item({ client_name: "Delta_Import", payment_date: "2024-01-05" });
    await item({ client_name: "Delta Import", payment_date: "2024-01-04" });
    expect((await listedInstrumentHistory({ client: "delta_" })).map((r) => r.id)).toEqual([underscored]);
    // The count and total over every instrument the filter keeps.
    expect(await listInstrumentHistory({ client: "delta" }).summary()).toEqual({ count: 2, figures: { total: 20 } });
  });
});
