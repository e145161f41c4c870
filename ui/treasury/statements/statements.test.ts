import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Executor } from "../../data/database";
import { roundMoney, toMillimes } from "../../data/money";
import { getBankAccountBalance, getCaisseBalance, listBankAccountBalances } from "../cash/balances";
import { insertBankMovement, insertCaisseMovement, type MovementInput, type MovementSource } from "../cash/movements";
import { createExpense } from "../expenses/expenses";
import {
  cashInstrumentAtCaisse,
  depositInstrumentToBank,
  markInstrumentCleared,
  markInstrumentUnpaid,
  settleUnpaidInstrument,
} from "../instruments/instruments";
import { createOpeningEngagement, createOpeningInstrument } from "../opening/openingSituation";
import { recordClientAdvance } from "../payments/advances";
import { recordInvoicePayment } from "../payments/invoicePayments";
import { createRecette } from "../receipts/recettes";
import {
  db,
  addBankAccount,
  addClient,
  addInvoice,
  addSupplierInvoice,
  expectTreasuryConsistent,
  setCaisseStartingBalance,
  withTreasuryHost,
} from "../testing/fixture";
import { createTreasuryTransfer } from "../transfers/treasuryTransfers";
import { createManualReleveEntry } from "./manualReleveEntries";
import { IN_LIST_SLICE, loadMovementContext } from "./movementContext";
import { buildAllBanksStatement, buildBankStatement, buildCaisseStatement, closingBalance, type StatementResult } from "./statements";
import { buildStatementWorkbook } from "./statementWorkbook";

withTreasuryHost();

const insertId = async (sql: string, params: unknown[]) => (await db.execute(sql, params)).lastInsertId;

const instrumentOf = async (reference: string) =>
  (await db.select<{ id: number }>("SELECT id FROM portefeuille_items WHERE reference = ? ORDER BY id DESC", [reference]))[0].id;

const day = (offset: number) => new Date(Date.UTC(2024, 0, 1 + offset)).toISOString().slice(0, 10);

describe("statements close on the treasury's balances", () => {
  it("after every kind of booking, for any period and any split of it", async () => {
    await setCaisseStartingBalance(db, "150.5");
    const a = await addBankAccount(db, "Compte A", 1000);
    const b = await addBankAccount(db, "Compte B", 200.25);
    const client = await addClient(db);
    const invoice = await addInvoice(db, client, 2000, "FC-00001");
    const pay = (amount: number, date: string, extra: object) =>
      recordInvoicePayment({ invoiceId: invoice, clientId: client, clientName: "Société Alpha", invoiceNumber: "FC-00001", amount, date, paymentMethod: "cash", ...extra });

    await pay(100, "2024-03-01", {});
    await pay(200.125, "2024-03-02", { paymentMethod: "transfer", bankAccountDestinationId: a, reference: "VIR-1" });
    await pay(300, "2024-03-03", { paymentMethod: "check", reference: "CH-1", dueDate: "2024-03-20", bank: "BNA" });
    await pay(250, "2024-03-03", { paymentMethod: "check", reference: "CH-2", dueDate: "2024-03-20", bank: "BNA" });
    await pay(100, "2024-03-03", { paymentMethod: "check", reference: "CH-3", dueDate: "2024-03-20", bank: "BNA" });
    await recordClientAdvance(null, client, 50, "2024-03-02", "cash");
    await cashInstrumentAtCaisse(await instrumentOf("CH-1"), "2024-03-04");
    await depositInstrumentToBank(await instrumentOf("CH-2"), a);
    await markInstrumentCleared(await instrumentOf("CH-2"), "2024-03-05");
    await depositInstrumentToBank(await instrumentOf("CH-3"), b);
    await markInstrumentUnpaid(await instrumentOf("CH-3"));
    await settleUnpaidInstrument(await instrumentOf("CH-3"), { date: "2024-03-06", paymentMethod: "cash" });

    const opening = { client_id: null, client_name: "Ancien client", reference: "OP-1", amount: 45, payment_date: "2024-01-10", due_date: "2024-03-01", bank: null, ccb: null };
    await cashInstrumentAtCaisse(await createOpeningInstrument({ ...opening, type: "check" }), "2024-03-07");
    const engagement = await createOpeningEngagement({ ...opening, partie_prenante: "Fournisseur Y", type: "traite", reference: "ENG-1", amount: 65, bank_account_id: a });
    await markInstrumentCleared(engagement, "2024-03-07");

    const expense = { libelle: "Loyer", montant_ttc: 40, valeur_tva: 0, date: "2024-03-03" };
    await createExpense({ ...expense, type_reglement: "cash" });
    await createExpense({ ...expense, type_reglement: "transfer", montant_ttc: 60, bank_account_id: a, reference: "VIR-9" });
    await createExpense({ ...expense, type_reglement: "check", montant_ttc: 70.333, bank_account_id: b, reference: "CHE-1", echeance: "2024-03-08", banque: "BIAT", ccb_num: "0001" });
    await markInstrumentCleared(await instrumentOf("CHE-1"), "2024-03-08");
    await addSupplierInvoice(db, 500, 0);

    const receipt = { date: "2024-03-05", libelle: "Vente ferraille", partie_versante: "Ali", montant: 10 };
    await createRecette({ ...receipt, payment_method: "cash" });
    await createRecette({ ...receipt, payment_method: "transfer", montant: 20, bank_account_id: b, reference: "RV-1" });
    await createRecette({ ...receipt, payment_method: "check", montant: 30, reference: "RC-1", due_date: "2024-03-09" });
    await createRecette({ ...receipt, payment_method: "traite", montant: 40, reference: "RT-1", due_date: "2024-03-09" });
    await cashInstrumentAtCaisse(await instrumentOf("RC-1"), "2024-03-09");
    await depositInstrumentToBank(await instrumentOf("RT-1"), b);
    await markInstrumentCleared(await instrumentOf("RT-1"), "2024-03-09");

    await createTreasuryTransfer({ type: "caisse_to_bank", date: "2024-03-06", amount: 80, toBankId: a });
    await createTreasuryTransfer({ type: "bank_to_caisse", date: "2024-03-06", amount: 25.5, fromBankId: b });
    await createTreasuryTransfer({ type: "bank_to_bank", date: "2024-03-07", amount: 33, fromBankId: a, toBankId: b });
    await createManualReleveEntry({ scope: "caisse", date: "2024-03-08", partie: "Banque", libelle: "Appoint", movementType: "credit", amount: 5.005 });
    await createManualReleveEntry({ scope: "bank", bankAccountId: a, date: "2024-03-10", partie: "Banque", libelle: "Agios", movementType: "debit", amount: 7 });
    await expectTreasuryConsistent(db);

    const balances = {
      caisse: await getCaisseBalance(db),
      a: await getBankAccountBalance(a, db),
      b: await getBankAccountBalance(b, db),
    };
    const builders: [string, (from: string, to: string) => Promise<StatementResult>, number][] = [
      ["cash", (from, to) => buildCaisseStatement(from, to, db), balances.caisse],
      ["account A", (from, to) => buildBankStatement(a, from, to, db), balances.a],
      ["account B", (from, to) => buildBankStatement(b, from, to, db), balances.b],
      ["all accounts", (from, to) => buildAllBanksStatement(from, to, db), roundMoney(balances.a + balances.b)],
    ];
    for (const [name, build, balance] of builders) {
      const whole = await build("2024-01-01", "2024-12-31");
      expect(whole.lines.length, name).toBeGreaterThan(3);
      expect(toMillimes(closingBalance(whole)), name).toBe(toMillimes(balance));
      for (const split of ["2024-03-02", "2024-03-05", "2024-03-07", "2024-03-09"]) {
        const before = await build("2024-03-01", split);
        const next = new Date(Date.UTC(2024, 2, Number(split.slice(8)) + 1)).toISOString().slice(0, 10);
        const after = await build(next, "2024-12-31");
        expect(toMillimes(after.openingBalance), `${name} at ${split}`).toBe(toMillimes(closingBalance(before)));
        expect(toMillimes(closingBalance(after)), `${name} after ${split}`).toBe(toMillimes(balance));
      }
    }
  });
});

// One movement per case, each on its own day, so the statement lists them in the cases' order.
type Case = [string, (date: string) => Promise<unknown>, [string, string]];

async function withoutForeignKeys(run: () => Promise<unknown>) {
  await db.execute("PRAGMA foreign_keys = OFF");
  try {
    await run();
  } finally {
    await db.execute("PRAGMA foreign_keys = ON");
  }
}

async function linkedRecords() {
  const a = await addBankAccount(db, "Compte A");
  const b = await addBankAccount(db, "Compte B");
  const z = await insertId(
    "INSERT INTO bank_accounts (account_name, bank_name, account_number, account_holder, account_type) VALUES ('Compte Z', ' ', '9', 'X', 'associe')",
    [],
  );
  const client = await addClient(db, "", "Ali");
  const invoice = await addInvoice(db, client, 100, "FC-00007");
  const order = await insertId("INSERT INTO sales_orders (document_number, client_id, date) VALUES ('BC-00003', ?, '2024-01-01')", [client]);
  const reglement = (type: string, extra: { invoice?: number; order?: number; reference?: string; snapshot?: string } = {}) =>
    insertId(
      `INSERT INTO reglements (client_id, invoice_id, sales_order_id, type, amount, date, payment_method, reference, client_name_snapshot)
       VALUES (?, ?, ?, ?, 10, '2024-01-01', 'check', ?, ?)`,
      [client, extra.invoice ?? null, extra.order ?? null, type, extra.reference ?? null, extra.snapshot ?? null],
    );
  const instrument = (links: { reglement?: number; recette?: number }, type: string, reference: string, clientName = "") =>
    insertId(
      `INSERT INTO portefeuille_items (reglement_id, recette_id, type, reference, client_name, amount, payment_date, due_date)
       VALUES (?, ?, ?, ?, ?, 10, '2024-01-01', '2024-01-01')`,
      [links.reglement ?? null, links.recette ?? null, type, reference, clientName],
    );
  const recette = (method: string, reference: string | null, partie: string | null = " Ali ") =>
    insertId("INSERT INTO recettes (date, libelle, partie_versante, montant, payment_method, reference) VALUES ('2024-01-01', 'Vente', ?, 10, ?, ?)", [
      partie,
      method,
      reference,
    ]);
  const transfer = (type: string, from: number | null, to: number | null) =>
    insertId("INSERT INTO treasury_transfers (transfer_type, date, amount, from_bank_account_id, to_bank_account_id) VALUES (?, '2024-01-01', 10, ?, ?)", [
      type,
      from,
      to,
    ]);
  const supplierInvoice = await addSupplierInvoice(db, 100, 0);
  const depense = (extra: { libelle?: string; partie?: string | null; kind?: string | null; supplierInvoice?: number } = {}) =>
    insertId(
      `INSERT INTO depenses (date, compte, libelle, partie_prenante, montant_ttc, type_reglement, type_depense, supplier_invoice_id)
       VALUES ('2024-01-01', 'caisse', ?, ?, 10, 'cash', ?, ?)`,
      [extra.libelle ?? " Loyer ", extra.partie ?? null, extra.kind ?? null, extra.supplierInvoice ?? null],
    );
  return { a, b, z, client, invoice, order, reglement, instrument, recette, transfer, supplierInvoice, depense };
}

const movement = (source: MovementSource, date: string, links: Partial<MovementInput> = {}): MovementInput => ({
  date,
  amount: 10,
  movement_type: "credit",
  source,
  ...links,
});

describe("amounts stored with four decimals", () => {
  const millimesOf = (lines: StatementResult["lines"], side: "debit" | "credit") => lines.reduce((sum, line) => sum + toMillimes(line[side]), 0);

  // The workbook's cells, read back: the lines' Débit and Crédit, then "Solde antérieur", "Solde
  // au", "Total débit" and "Total crédit" under the Débit column.
  async function workbookFigures(result: StatementResult) {
    const folder = mkdtempSync(join(tmpdir(), "velmora-statement-"));
    try {
      const path = join(folder, "relevé.xlsx");
      writeFileSync(path, await buildStatementWorkbook(result, false));
      const { values } = JSON.parse(execFileSync("/usr/bin/python3", ["tests/support/read_xlsx.py", path], { encoding: "utf8" })) as { values: unknown[][] };
      const lines = values.slice(1, 1 + result.lines.length);
      const side = (column: number) => lines.reduce((sum: number, row) => sum + toMillimes(row[column]), 0);
      return { debit: side(3), credit: side(4), summary: values.slice(-4).map((row) => toMillimes(row[3])) };
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  }

  it("total the lines as they show them, and open and close on the balances the dashboard shows", async () => {
    await setCaisseStartingBalance(db, "0");
    const account = await addBankAccount(db, "Compte A", 0);
    // As another program stores them: 1.062, 30 advances of 1.0005 (shown 1.000) and 12 of 0.0625
    // (shown 0.063), which add up to 31.818 as shown and to 31.827 as stored; then a debit of
    // 0.0625 (shown 0.063).
    const credits = [1.062, ...Array<number>(30).fill(1.0005), ...Array<number>(12).fill(0.0625)];
    const movements = [
      ...credits.map((amount) => ({ date: "2024-03-01", amount, movement_type: "credit" as const })),
      { date: "2024-03-02", amount: 0.0625, movement_type: "debit" as const },
    ];
    for (const movement of movements) {
      await insertCaisseMovement({ ...movement, source: "avance" }, db);
      await insertBankMovement(account, { ...movement, source: "avance" }, db);
    }
    const march = await Promise.all([
      buildCaisseStatement("2024-03-01", "2024-03-31", db),
      buildBankStatement(account, "2024-03-01", "2024-03-31", db),
      buildAllBanksStatement("2024-03-01", "2024-03-31", db),
    ]);
    for (const statement of march) {
      expect.soft([statement.totalCredit, statement.totalDebit, closingBalance(statement)]).toEqual([31.818, 0.063, 31.755]);
      expect.soft([millimesOf(statement.lines, "credit"), millimesOf(statement.lines, "debit")]).toEqual([31818, 63]);
    }
    expect.soft(await workbookFigures(march[0])).toEqual({ debit: 63, credit: 31818, summary: [0, 31755, 63, 31818] });
    // What the dashboard and the transfers page show.
    expect.soft([await getCaisseBalance(db), await getBankAccountBalance(account, db)]).toEqual([31.755, 31.755]);
    expect.soft(await listBankAccountBalances(db)).toEqual([{ id: account, balance: 31.755 }]);
    // A later period opens on the lines before it as they show.
    const april = await Promise.all([
      buildCaisseStatement("2024-03-02", "2024-04-30", db),
      buildBankStatement(account, "2024-03-02", "2024-04-30", db),
      buildAllBanksStatement("2024-03-02", "2024-04-30", db),
    ]);
    expect.soft(april.map((statement) => [statement.openingBalance, closingBalance(statement)])).toEqual(Array(3).fill([31.818, 31.755]));
  });
});

describe("line texts", () => {
  it("of the cash statement follow the movement's source and what its link still finds", async () => {
    const r = await linkedRecords();
    const cash = (source: MovementSource, links: Partial<MovementInput> = {}) => (date: string) => insertCaisseMovement(movement(source, date, links), db);
    const paid = await r.reglement("reglement_facture", { invoice: r.invoice, snapshot: " Snap SARL " });
    const checkPaid = await r.reglement("reglement_facture", { reference: "CH-1" });
    await r.instrument({ reglement: checkPaid }, "check", "CH-1");
    await r.instrument({ reglement: checkPaid }, "traite", "later one");
    const traitePaid = await r.reglement("reglement_facture");
    await r.instrument({ reglement: traitePaid }, "traite", "");
    const bare = await r.reglement("reglement_facture");
    const unpaidNoRef = await r.reglement("reglement_impaye", { reference: "  " });
    await r.instrument({}, "check", "OP-1", "Ancien");
    await r.instrument({}, "traite", "OP-1", "Nouveau");
    await r.instrument({}, "check", "OP-2", "");

    const cases: Case[] = [
      ["invoice payment with a snapshot", cash("reglement_facture", { reglement_id: paid }), ["Snap SARL", "Règ. fact. N° FC-00007"]],
      ["advance of an order", cash("avance", { reglement_id: await r.reglement("avance", { order: r.order }) }), ["Ali", "Avance BC N° BC-00003"]],
      ["advance", cash("avance", { reglement_id: await r.reglement("avance") }), ["Ali", "Avance client"]],
      ["unpaid settlement", cash("reglement_impaye", { reglement_id: await r.reglement("reglement_impaye", { reference: " IMP-1 " }) }), ["Ali", "Règlement impayé N° IMP-1"]],
      ["unpaid settlement without reference", cash("reglement_impaye", { reglement_id: unpaidNoRef }), ["Ali", `Règlement impayé N° ${unpaidNoRef}`]],
      ["payment without invoice", cash("reglement_facture", { reglement_id: bare }), ["Ali", "Règlement client"]],
      ["payment gone", cash("reglement_facture", { reglement_id: 999_999 }), ["Trésorerie", "Mouvement de caisse"]],
      ["supplier payment", cash("depense", { depense_id: await r.depense({ supplierInvoice: r.supplierInvoice, partie: "x" }) }), ["Fournisseur X", "Règ. facture fournisseur N° FF-12"]],
      ["salary", cash("depense", { depense_id: await r.depense({ kind: "salaire", partie: " Ali " }) }), ["Ali", "Paiement salaire"]],
      ["expense", cash("depense", { depense_id: await r.depense() }), ["—", "Loyer"]],
      ["expense gone", cash("depense", { depense_id: 999_999 }), ["Trésorerie", "Mouvement de caisse"]],
      ["expense without link", cash("depense"), ["Trésorerie", "Mouvement de caisse"]],
      ["cash fed by a bank", cash("treasury_transfer", { treasury_transfer_id: await r.transfer("bank_to_caisse", r.a, null) }), ["Banque BIAT — Compte A", "Alimentation caisse"]],
      ["deposit to a bank without bank name", cash("treasury_transfer", { treasury_transfer_id: await r.transfer("caisse_to_bank", null, r.z) }), ["Compte Z", "Versement à la banque"]],
      ["deposit to no account", cash("treasury_transfer", { treasury_transfer_id: await r.transfer("caisse_to_bank", null, null) }), ["Banque", "Versement à la banque"]],
      ["bank to bank", cash("treasury_transfer", { treasury_transfer_id: await r.transfer("bank_to_bank", r.a, r.b) }), ["Trésorerie interne", "Mouvement de caisse"]],
      ["transfer gone", cash("treasury_transfer", { treasury_transfer_id: 999_999 }), ["Trésorerie", "Mouvement de caisse"]],
      ["payment's first instrument", cash("instrument_encaisse", { reglement_id: checkPaid }), ["Ali", "Encaissement chèque CH-1"]],
      ["bill without reference", cash("instrument_encaisse", { reglement_id: traitePaid }), ["Ali", "Encaissement traite"]],
      ["payment without instrument", cash("instrument_encaisse", { reglement_id: bare }), ["Ali", "Encaissement instrument"]],
      ["instrument of a payment gone", cash("instrument_encaisse", { reglement_id: 999_999 }), ["Trésorerie", "Encaissement instrument"]],
      ["receipt's instrument", cash("instrument_encaisse", { recette_id: await r.recette("check", " RC-1 "), reference: "moved" }), ["Ali", "Vente (RC-1)"]],
      ["receipt's instrument without reference or payer", cash("instrument_encaisse", { recette_id: await r.recette("check", null, "  ") }), ["Recette", "Vente"]],
      ["newest of two standalone instruments", cash("instrument_encaisse", { reference: " OP-1 " }), ["Nouveau", "Encaissement traite OP-1"]],
      ["standalone without client name", cash("instrument_encaisse", { reference: "OP-2" }), ["Client", "Encaissement chèque OP-2"]],
      ["standalone not found", cash("instrument_encaisse", { reference: "ZZ" }), ["Trésorerie", "Encaissement instrument"]],
      ["manual line", async (date) => createManualReleveEntry({ scope: "caisse", date, partie: "Banque", libelle: "Appoint", movementType: "credit", amount: 1 }), ["Banque", "Appoint"]],
      ["manual line whose entry is gone", (date) => withoutForeignKeys(() => cash("manual_releve", { manual_releve_entry_id: 999_999 })(date)), ["Saisie manuelle", "Ligne relevé"]],
      ["cash receipt with a reference", cash("recette", { recette_id: await r.recette("cash", "R-1") }), ["Ali", "Vente"]],
      ["receipt by transfer", cash("recette", { recette_id: await r.recette("transfer", " R-2 ") }), ["Ali", "Vente (R-2)"]],
      ["unknown source", cash("autre" as MovementSource), ["Trésorerie", "Mouvement de caisse"]],
    ];
    for (const [index, [, setup]] of cases.entries()) await setup(day(index));
    const result = await buildCaisseStatement(day(0), day(cases.length), db);
    expect(result.lines.map((line, index) => [cases[index]?.[0], line.partie, line.libelle])).toEqual(
      cases.map(([name, , [partie, libelle]]) => [name, partie, libelle]),
    );
    const manual = result.lines.filter((line) => line.manualEntryId !== undefined);
    expect(manual.map((line) => line.libelle)).toEqual(["Appoint", "Ligne relevé"]);
    expect(manual[1].manualEntryId).toBe(999_999);
    expect(result.lines.every((line) => line.compteBancaire === undefined && line.id.startsWith("cm-"))).toBe(true);
  });

  it("of the bank statements follow the account's side of a transfer, and name the account", async () => {
    const r = await linkedRecords();
    const c = await addBankAccount(db, "Compte C");
    const bank = (account: number, source: MovementSource, links: Partial<MovementInput> = {}) => (date: string) =>
      insertBankMovement(account, movement(source, date, links), db);
    const checkPaid = await r.reglement("avance", { reference: "CH-1" });
    await r.instrument({ reglement: checkPaid }, "check", "CH-1");
    await r.instrument({}, "check", "ENG-1", "");
    await r.instrument({}, "traite", "ENG-2", "Fournisseur Y");
    await r.instrument({}, "check", "OP-2", "");
    const aToB = await r.transfer("bank_to_bank", r.a, r.b);
    const labelA = "Banque BIAT — Compte A";
    const labelB = "Banque BIAT — Compte B";

    const cases: Case[] = [
      ["invoice payment", bank(r.a, "reglement_facture", { reglement_id: await r.reglement("reglement_facture", { invoice: r.invoice }) }), ["Ali", "Règ. fact. N° FC-00007"]],
      ["expense", bank(r.a, "depense", { depense_id: await r.depense({ partie: "Bailleur" }) }), ["Bailleur", "Loyer"]],
      ["cleared engagement by cheque", bank(r.a, "depense", { reference: " ENG-1 " }), ["Tiers", "Chèque émis ENG-1"]],
      ["cleared engagement by bill", bank(r.a, "depense", { reference: "ENG-2" }), ["Fournisseur Y", "Traite émise ENG-2"]],
      ["expense without link nor engagement", bank(r.a, "depense", { reference: "none" }), ["Trésorerie", "Mouvement bancaire"]],
      ["cash deposited", bank(r.a, "treasury_transfer", { treasury_transfer_id: await r.transfer("caisse_to_bank", null, r.a) }), ["Caisse", "Versement à la banque"]],
      ["cash withdrawn", bank(r.b, "treasury_transfer", { treasury_transfer_id: await r.transfer("bank_to_caisse", r.b, null) }), ["Caisse", "Retrait banque vers caisse"]],
      ["transfer out", bank(r.a, "treasury_transfer", { treasury_transfer_id: aToB }), [labelB, "Virement vers BIAT — Compte B"]],
      ["transfer in", bank(r.b, "treasury_transfer", { treasury_transfer_id: aToB }), [labelA, "Virement depuis BIAT — Compte A"]],
      ["transfer to an account without bank name", bank(r.a, "treasury_transfer", { treasury_transfer_id: await r.transfer("bank_to_bank", r.a, r.z) }), ["Compte Z", "Virement vers Compte Z"]],
      ["transfer from an unknown account", bank(r.b, "treasury_transfer", { treasury_transfer_id: await r.transfer("bank_to_bank", null, r.b) }), ["Banque", "Virement depuis Banque"]],
      ["transfer of two other accounts", bank(c, "treasury_transfer", { treasury_transfer_id: aToB }), ["Trésorerie interne", "Virement CCB à CCB"]],
      ["deposit on another account", bank(c, "treasury_transfer", { treasury_transfer_id: await r.transfer("caisse_to_bank", null, r.a) }), ["Trésorerie interne", "Transfert interne"]],
      ["payment's instrument remitted", bank(r.a, "instrument_encaisse", { reglement_id: checkPaid }), ["Ali", "Remise chèque CH-1"]],
      ["payment gone", bank(r.a, "instrument_encaisse", { reglement_id: 999_999 }), ["Trésorerie", "Remise instrument"]],
      ["receipt's instrument, the movement's reference first", bank(r.a, "instrument_encaisse", { recette_id: await r.recette("traite", "RT-1"), reference: " M-1 " }), ["Ali", "Vente (M-1)"]],
      ["receipt's instrument, else the receipt's", bank(r.a, "instrument_encaisse", { recette_id: await r.recette("traite", " RT-2 ") }), ["Ali", "Vente (RT-2)"]],
      ["standalone instrument", bank(r.a, "instrument_encaisse", { reference: "OP-2" }), ["Client", "Remise chèque OP-2"]],
      ["standalone not found", bank(r.a, "instrument_encaisse", { reference: "ZZ" }), ["Trésorerie", "Remise instrument"]],
      ["manual line whose entry is gone", (date) => withoutForeignKeys(() => bank(r.a, "manual_releve", { manual_releve_entry_id: 999_999 })(date)), ["Saisie manuelle", "Ligne relevé"]],
      ["receipt by transfer", bank(r.a, "recette", { recette_id: await r.recette("transfer", "R-1"), reference: "M-2" }), ["Ali", "Vente (M-2)"]],
      ["cash receipt with a reference", bank(r.a, "recette", { recette_id: await r.recette("cash", "R-3"), reference: "M-3" }), ["Ali", "Vente"]],
      ["movement of an account gone", (date) => withoutForeignKeys(() => bank(999_999, "autre" as MovementSource)(date)), ["Trésorerie", "Mouvement bancaire"]],
    ];
    for (const [index, [, setup]] of cases.entries()) await setup(day(index));
    const all = await buildAllBanksStatement(day(0), day(cases.length), db);
    expect(all.lines.map((line, index) => [cases[index]?.[0], line.partie, line.libelle])).toEqual(
      cases.map(([name, , [partie, libelle]]) => [name, partie, libelle]),
    );
    expect(all.lines.slice(5, 9).map((line) => line.compteBancaire)).toEqual([labelA, labelB, labelA, labelB]);
    expect(all.lines.at(-1)?.compteBancaire).toBe("Compte #999999");

    const ofA = await buildBankStatement(r.a, day(0), day(cases.length), db);
    expect(ofA.lines.map((line) => line.libelle)).toContain("Virement vers BIAT — Compte B");
    expect(new Set(ofA.lines.map((line) => line.compteBancaire))).toEqual(new Set([labelA]));
    const gone = await buildBankStatement(999_999, day(0), day(cases.length), db);
    expect([gone.openingBalance, gone.lines.map((line) => line.compteBancaire)]).toEqual([0, ["Compte #999999"]]);
  });
});

describe("periods", () => {
  it("take both ends, open on what came before and order the lines", async () => {
    await setCaisseStartingBalance(db, " 100.5");
    const a = await addBankAccount(db, "Compte A", 10);
    const b = await addBankAccount(db, "Compte B", 20);
    const cash = (date: string, amount: number, type: "credit" | "debit" = "credit") =>
      insertCaisseMovement({ date, amount, movement_type: type, source: "autre" as MovementSource }, db);
    await cash("2024-02-29", 10);
    const first = await cash("2024-03-01", 20);
    const last = await cash("2024-03-31 18:00:00", 5, "debit");
    const sameDay = await cash("2024-03-01", 1.25, "debit");
    await cash("2024-04-01", 100);
    const march = await buildCaisseStatement("2024-03-01", "2024-03-31", db);
    expect(march).toMatchObject({ periodeLibelle: "du 01/03/2024 au 31/03/2024", openingBalance: 110.5, totalDebit: 6.25, totalCredit: 20 });
    expect(march.lines.map((line) => [line.id, line.date, line.debit, line.credit])).toEqual([
      [`cm-${first}`, "2024-03-01", 0, 20],
      [`cm-${sameDay}`, "2024-03-01", 1.25, 0],
      [`cm-${last}`, "2024-03-31 18:00:00", 5, 0],
    ]);
    const reversed = await buildCaisseStatement("2024-04-02", "2024-03-01", db);
    expect(reversed).toMatchObject({ lines: [], totalDebit: 0, totalCredit: 0, openingBalance: 224.25 });
    expect(closingBalance(reversed)).toBe(224.25);

    await setCaisseStartingBalance(db, "abc");
    expect((await buildCaisseStatement("2024-03-01", "2024-03-31", db)).openingBalance).toBe(10);

    const onB = await insertBankMovement(b, { date: "2024-03-05", amount: 3, movement_type: "debit", source: "autre" as MovementSource }, db);
    const onA = await insertBankMovement(a, { date: "2024-03-05", amount: 4, movement_type: "credit", source: "autre" as MovementSource }, db);
    await insertBankMovement(b, { date: "2024-03-04", amount: 2, movement_type: "credit", source: "autre" as MovementSource }, db);
    const all = await buildAllBanksStatement("2024-03-05", "2024-03-05", db);
    expect(all.lines.map((line) => line.id)).toEqual([`bm-${onA}`, `bm-${onB}`]);
    expect(all).toMatchObject({ openingBalance: 32, totalDebit: 3, totalCredit: 4 });
    expect(await buildBankStatement(b, "2024-03-05", "2024-03-31", db)).toMatchObject({ openingBalance: 22, totalDebit: 3, totalCredit: 0 });
  });

  it("build in as many queries for 500 lines as for 10", async () => {
    const account = await addBankAccount(db, "Compte A");
    const other = await addBankAccount(db, "Compte B");
    const client = await addClient(db);
    const fill = async (count: number) => {
      for (const table of ["caisse_movements", "bank_account_movements", "portefeuille_items", "reglements", "depenses", "recettes", "treasury_transfers"]) {
        await db.execute(`DELETE FROM ${table}`);
      }
      // Every kind of link, so that every lookup runs.
      await db.execute(
        `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)
         INSERT INTO reglements (id, client_id, type, amount, date, payment_method) SELECT i, ?, 'reglement_facture', 1, '2024-03-01', 'check' FROM n`,
        [count, client],
      );
      await db.execute("INSERT INTO portefeuille_items (reglement_id, type, reference, client_name, amount, payment_date, due_date) SELECT id, 'check', 'C' || id, 'x', 1, date, date FROM reglements");
      await db.execute("INSERT INTO depenses (id, date, compte, libelle, montant_ttc, type_reglement) SELECT id, date, 'caisse', 'D', 1, 'cash' FROM reglements");
      await db.execute("INSERT INTO recettes (id, date, libelle, montant, payment_method) SELECT id, date, 'R', 1, 'cash' FROM reglements");
      await db.execute("INSERT INTO treasury_transfers (id, transfer_type, date, amount, to_bank_account_id) SELECT id, 'caisse_to_bank', date, 1, ? FROM reglements", [account]);
      for (const table of ["caisse_movements", "bank_account_movements"]) {
        const accountColumn = table === "bank_account_movements" ? "bank_account_id, " : "";
        const accountValue = table === "bank_account_movements" ? `${account}, ` : "";
        await db.execute(
          `INSERT INTO ${table} (${accountColumn}date, amount, movement_type, source, reglement_id, depense_id, recette_id, treasury_transfer_id, reference)
           SELECT ${accountValue}date, 1, 'credit', CASE id % 5 WHEN 0 THEN 'reglement_facture' WHEN 1 THEN 'depense' WHEN 2 THEN 'recette'
             WHEN 3 THEN 'treasury_transfer' ELSE 'instrument_encaisse' END,
             CASE WHEN id % 5 IN (0, 4) THEN id END, CASE WHEN id % 5 = 1 THEN id END, CASE WHEN id % 5 = 2 THEN id END,
             CASE WHEN id % 5 = 3 THEN id END, NULL FROM reglements`,
        );
      }
      await db.execute(
        "INSERT INTO caisse_movements (date, amount, movement_type, source, reference) VALUES ('2024-03-01', 1, 'credit', 'instrument_encaisse', 'C1')",
      );
      await createManualReleveEntry({ scope: "bank", bankAccountId: other, date: "2024-03-01", partie: "P", libelle: "L", movementType: "debit", amount: 1 }, db);
      await createManualReleveEntry({ scope: "caisse", date: "2024-03-01", partie: "P", libelle: "L", movementType: "debit", amount: 1 }, db);
    };
    let calls = 0;
    const counting: Executor = {
      execute: (sql, params) => ((calls += 1), db.execute(sql, params)),
      select: <T,>(sql: string, params?: unknown[]) => ((calls += 1), db.select<T>(sql, params)),
      transaction: (fn) => db.transaction(fn),
    };
    const countCalls = async () => {
      const counts: number[] = [];
      for (const build of [
        () => buildCaisseStatement("2024-03-01", "2024-03-01", counting),
        () => buildBankStatement(account, "2024-03-01", "2024-03-01", counting),
        () => buildAllBanksStatement("2024-03-01", "2024-03-01", counting),
      ]) {
        calls = 0;
        expect((await build()).lines.length).toBeGreaterThan(0);
        counts.push(calls);
      }
      return counts;
    };
    await fill(10);
    const small = await countCalls();
    await fill(500);
    expect(await countCalls()).toEqual(small);
    expect(Math.max(...small)).toBeLessThan(15);
  });
});

describe("movement context", () => {
  it("finds every key of a list longer than one slice, the first instrument of a payment and the newest standalone one", async () => {
    const client = await addClient(db);
    const count = IN_LIST_SLICE * 2 + 7;
    await db.execute(
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)
       INSERT INTO reglements (id, client_id, type, amount, date, payment_method) SELECT i, ?, 'avance', 1, '2024-03-01', 'cash' FROM n`,
      [count, client],
    );
    await db.execute(
      `INSERT INTO portefeuille_items (reglement_id, type, reference, client_name, amount, payment_date, due_date)
       SELECT id, 'check', 'first', 'x', 1, date, date FROM reglements UNION ALL
       SELECT id, 'traite', 'second', 'x', 1, date, date FROM reglements`,
    );
    const references = Array.from({ length: count }, (_, index) => `S-${index}`);
    await db.execute(
      `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1)
       INSERT INTO portefeuille_items (type, reference, client_name, amount, payment_date, due_date)
       SELECT 'check', 'S-' || i, 'old', 1, '2024-01-01', '2024-01-01' FROM n UNION ALL
       SELECT 'traite', 'S-' || i, 'new', 1, '2024-01-01', '2024-01-01' FROM n`,
      [count],
    );
    const ids = Array.from({ length: count }, (_, index) => index + 1);
    const context = await loadMovementContext(
      { reglementIds: [...ids, ...ids, null], depenseIds: [], transferIds: [], recetteIds: [], standaloneReferences: [...references, "", null] },
      db,
    );
    expect([context.regMap.size, context.portMap.size, context.standaloneMap.size]).toEqual([count, count, count]);
    expect(new Set([...context.portMap.values()].map((instrument) => instrument.reference))).toEqual(new Set(["first"]));
    expect(new Set([...context.standaloneMap.values()].map((instrument) => instrument.client_name))).toEqual(new Set(["new"]));
    expect([context.depMap.size, context.trMap.size, context.recMap.size]).toEqual([0, 0, 0]);
  });
});
