import { beforeEach, describe, expect, it } from "vitest";
import { listedRows } from "../../data/testing/listedRows";
import { getBankAccountBalance } from "../cash/balances";
import { markInstrumentCleared } from "../instruments/instruments";
import {
  db,
  addBankAccount,
  addClient,
  addSupplierInvoice,
  dumpRows,
  expectNothingWrittenWhenFailing,
  expectTreasuryConsistent,
  rows,
  withTreasuryHost,
} from "../testing/fixture";
import {
  createExpense,
  deleteExpense,
  expenseCounterparty,
  expenseDisplayLabel,
  listExpenses,
  listExpensesForExport,
  updateExpense,
  type ExpenseInput,
  type ExpenseListFilter,
} from "./expenses";

const listedExpenses = (filter: ExpenseListFilter = {}) => listedRows(listExpenses(filter));

let accountId: number;

withTreasuryHost();
beforeEach(async () => {
  accountId = await addBankAccount(db, "Compte A", 1000);
});

const expense = (extra: Partial<ExpenseInput> = {}): ExpenseInput => ({
  date: "2024-03-01",
  compte: "caisse",
  libelle: "Loyer",
  montant_ttc: 250,
  valeur_tva: 0,
  type_reglement: "cash",
  ...extra,
});
const bankFields = { banque: "BIAT", ccb_num: "0001", reference: "REF-1", echeance: "2024-03-31" };

describe("createExpense", () => {
  it.each([
    ["cash", {}, "caisse", ["caisse debit"], null],
    ["especes", {}, "caisse", ["caisse debit"], null],
    ["Cash", {}, "banque", [], null],
    ["transfer", { ...bankFields, bank_account_id: true }, "banque", ["bank debit REF-1"], null],
    ["check", { ...bankFields, bank_account_id: true }, "banque", [], "check REF-1 2024-03-31"],
    ["cheque", { banque: "BIAT", bank_account_id: true }, "banque", [], "check  2024-03-01"],
    ["CHECK", { ...bankFields, bank_account_id: true }, "banque", [], "check REF-1 2024-03-31"],
    ["traite", { ...bankFields, bank_account_id: true }, "banque", [], "traite REF-1 2024-03-31"],
    ["carte", { ...bankFields, bank_account_id: true }, "banque", [], null],
  ] as const)("books %s", async (method, fields, compte, movements, instrument) => {
    const id = await createExpense(
      expense({ type_reglement: method, ...fields, bank_account_id: "bank_account_id" in fields ? accountId : undefined }),
    );
    expect(await rows(db, "SELECT compte FROM depenses WHERE id = ?", [id])).toEqual([{ compte }]);
    const booked = [
      ...(await rows<{ t: string }>(db, "SELECT 'caisse ' || movement_type AS t FROM caisse_movements WHERE depense_id = ? AND amount = 250 AND source = 'depense'", [id])),
      ...(await rows<{ t: string }>(db, "SELECT 'bank ' || movement_type || ' ' || reference AS t FROM bank_account_movements WHERE depense_id = ? AND amount = 250 AND source = 'depense'", [id])),
    ].map((r) => r.t);
    expect(booked).toEqual(movements);
    const issued = await rows<{ t: string }>(
      db,
      `SELECT type || ' ' || reference || ' ' || due_date AS t FROM portefeuille_items
       WHERE depense_id = ? AND origin = 'depense' AND status = 'en_banque' AND client_name = 'Loyer' AND bank_account_id = ?`,
      [id, accountId],
    );
    expect(issued.map((r) => r.t)).toEqual(instrument ? [instrument] : []);
    expect(await rows(db, "SELECT COUNT(*) AS n FROM bank_account_movements WHERE depense_id = ?", [id])).toEqual([
      { n: movements.filter((m) => m.startsWith("bank")).length },
    ]);
    await expectTreasuryConsistent(db);
  });

  it("catalogues the label of manual expenses only", async () => {
    await createExpense(expense({ libelle: " Électricité " }));
    await createExpense(expense({ libelle: "Salaire — Ali Ben", type_depense: "salaire" }));
    await createExpense(expense({ libelle: "remboursement FA-1-01" }), { registerLibelle: false });
    const invoice = await addSupplierInvoice(db, 1000, 0);
    const supplierExpense = await createExpense(
      expense({ libelle: "reglement facture -12", supplier_invoice_id: invoice, type_reglement: "check", ...bankFields, bank_account_id: accountId }),
      { outgoingInstrumentInvoiceNumber: "FF-12" },
    );
    expect(await rows(db, "SELECT label FROM depense_libelles")).toEqual([{ label: "Électricité" }]);
    expect(await rows(db, "SELECT supplier_invoice_id FROM depenses WHERE id = ?", [supplierExpense])).toEqual([{ supplier_invoice_id: invoice }]);
    expect(await rows(db, "SELECT invoice_number FROM portefeuille_items")).toEqual([{ invoice_number: "FF-12" }]);
  });

  it("rounds its amounts and refuses unusable ones, and a transfer without its account, before writing", async () => {
    const id = await createExpense(expense({ montant_ttc: 100.0004, valeur_tva: 19.0004 }));
    expect(await rows(db, "SELECT montant_ttc, valeur_tva FROM depenses")).toEqual([{ montant_ttc: 100, valeur_tva: 19 }]);
    expect(await rows(db, "SELECT amount FROM caisse_movements WHERE depense_id = ?", [id])).toEqual([{ amount: 100 }]);
    const before = await dumpRows(db);
    for (const [extra, refusal] of [
      [{ montant_ttc: 0 }, "Le montant doit être positif."],
      [{ montant_ttc: -20 }, "Le montant doit être positif."],
      [{ montant_ttc: 0.0004 }, "Le montant doit être positif."],
      [{ montant_ttc: Number.NaN }, "Le montant doit être positif."],
      [{ montant_ttc: "douze" as unknown as number }, "Le montant doit être positif."],
      [{ valeur_tva: -1 }, "La valeur de TVA doit être un nombre positif ou nul."],
      [{ valeur_tva: Number.POSITIVE_INFINITY }, "La valeur de TVA doit être un nombre positif ou nul."],
      [{ type_reglement: "transfer", ...bankFields }, "Le compte bancaire est obligatoire pour un virement."],
      [{ type_reglement: "virement", ...bankFields, bank_account_id: 0 }, "Le compte bancaire est obligatoire pour un virement."],
    ] as [Partial<ExpenseInput>, string][]) {
      await expect(createExpense(expense(extra)), JSON.stringify(extra)).rejects.toThrow(refusal);
    }
    expect(await dumpRows(db)).toEqual(before);
  });

  it("leaves nothing written when a later statement fails", async () => {
    await expectNothingWrittenWhenFailing(db, "depense_libelles", "INSERT", () => createExpense(expense()));
    await expectNothingWrittenWhenFailing(db, "portefeuille_items", "INSERT", () =>
      createExpense(expense({ type_reglement: "check", ...bankFields, bank_account_id: accountId })),
    );
  });
});

describe("updateExpense", () => {
  it("keeps the paid amount of its supplier invoice in step", async () => {
    const invoice = await addSupplierInvoice(db, 200, 100);
    const id = await createExpense(expense({ montant_ttc: 100, supplier_invoice_id: invoice }));
    const state = async () => (await rows(db, "SELECT paid_amount, status FROM supplier_invoices WHERE id = ?", [invoice]))[0];
    await updateExpense({ id, date: "2024-03-02", montant_ttc: 150 });
    expect(await state()).toEqual({ paid_amount: 150, status: "partially_paid" });
    await updateExpense({ id, date: "2024-03-02", montant_ttc: 200 });
    expect(await state()).toEqual({ paid_amount: 200, status: "paid" });
    await expect(updateExpense({ id, date: "2024-03-02", montant_ttc: 250 })).rejects.toThrow("Montant trop élevé : reste à payer 200.000 TND.");
    expect(await rows(db, "SELECT amount FROM caisse_movements")).toEqual([{ amount: 200 }]);
    await expectNothingWrittenWhenFailing(db, "depenses", "UPDATE", () => updateExpense({ id, date: "2024-03-03", montant_ttc: 120 }));
  });

  // The refusal names what this expense may still reach: the invoice's rest with its own amount
  // counted back.
  it("refuses a raise beyond the rest with what this expense may still pay", async () => {
    const paidInFull = await addSupplierInvoice(db, 1000, 1000, "paid", "FF-13");
    await createExpense(expense({ montant_ttc: 400, supplier_invoice_id: paidInFull }));
    const six = await createExpense(expense({ montant_ttc: 600, supplier_invoice_id: paidInFull }));
    await expect(updateExpense({ id: six, date: "2024-03-02", montant_ttc: 700 })).rejects.toThrow("Montant trop élevé : reste à payer 600.000 TND.");

    const invoice = await addSupplierInvoice(db, 1284, 1100);
    const first = await createExpense(expense({ montant_ttc: 1000, supplier_invoice_id: invoice }));
    const second = await createExpense(expense({ montant_ttc: 100, supplier_invoice_id: invoice }));
    for (const [id, amount, rest] of [
      [second, 300, "284.000"],
      [first, 1184.002, "1184.000"],
    ] as const) {
      await expect(updateExpense({ id, date: "2024-03-02", montant_ttc: amount })).rejects.toThrow(`Montant trop élevé : reste à payer ${rest} TND.`);
    }
    await updateExpense({ id: second, date: "2024-03-02", montant_ttc: 284 });
    expect(await rows(db, "SELECT paid_amount, status FROM supplier_invoices WHERE id = ?", [invoice])).toEqual([
      { paid_amount: 1284, status: "paid" },
    ]);
  });

  it("refuses bad input before writing", async () => {
    const id = await createExpense(expense());
    for (const amount of [0, 0.0004, -5, Number.NaN, "abc" as unknown as number]) {
      await expect(updateExpense({ id, date: "2024-03-02", montant_ttc: amount })).rejects.toThrow("Le montant doit être positif.");
    }
    await expect(updateExpense({ id, date: "", montant_ttc: 10 })).rejects.toThrow("La date est obligatoire.");
    await expect(updateExpense({ id: 99999, date: "2024-03-02", montant_ttc: 10 })).rejects.toThrow("Dépense introuvable.");
  });

  it("follows a cleared cheque: instrument amount, bank debit amount and date; absent fields stay", async () => {
    const id = await createExpense(expense({ type_reglement: "check", ...bankFields, bank_account_id: accountId }));
    const [{ id: instrument }] = await rows<{ id: number }>(db, "SELECT id FROM portefeuille_items");
    await markInstrumentCleared(instrument, "2024-03-31");
    expect(await getBankAccountBalance(accountId)).toBe(750);

    await updateExpense({ id, date: "2024-03-05", montant_ttc: 300 });
    expect(await rows(db, "SELECT amount, date, reference FROM bank_account_movements")).toEqual([
      { amount: 300, date: "2024-03-05", reference: "REF-1" },
    ]);
    expect(await rows(db, "SELECT amount, reference, due_date, payment_date FROM portefeuille_items")).toEqual([
      { amount: 300, reference: "REF-1", due_date: "2024-03-31", payment_date: "2024-03-01" },
    ]);
    await updateExpense({ id, date: "2024-03-05", montant_ttc: 300, reference: "REF-2", echeance: null });
    expect(await rows(db, "SELECT reference, echeance FROM depenses")).toEqual([{ reference: "REF-2", echeance: null }]);
    expect(await rows(db, "SELECT reference, due_date FROM portefeuille_items")).toEqual([{ reference: "REF-2", due_date: "2024-03-31" }]);
    expect(await getBankAccountBalance(accountId)).toBe(700);
    await expectTreasuryConsistent(db);
  });
});

describe("deleteExpense", () => {
  it("removes the expense with its debit and instrument, and gives the supplier invoice its amount back", async () => {
    const cancelled = await addSupplierInvoice(db, 100, 30, "cancelled");
    const expenseOnCancelled = await createExpense(expense({ montant_ttc: 50, supplier_invoice_id: cancelled }));
    await deleteExpense(expenseOnCancelled);
    expect(await rows(db, "SELECT paid_amount, status FROM supplier_invoices WHERE id = ?", [cancelled])).toEqual([
      { paid_amount: 0, status: "cancelled" },
    ]);

    const id = await createExpense(expense({ type_reglement: "traite", ...bankFields, bank_account_id: accountId }));
    const [{ id: instrument }] = await rows<{ id: number }>(db, "SELECT id FROM portefeuille_items");
    await markInstrumentCleared(instrument, "2024-03-31");
    await expectNothingWrittenWhenFailing(db, "depenses", "DELETE", () => deleteExpense(id));
    await deleteExpense(id);
    expect(await rows(db, "SELECT * FROM portefeuille_items")).toEqual([]);
    expect(await rows(db, "SELECT * FROM bank_account_movements")).toEqual([]);
    expect(await getBankAccountBalance(accountId)).toBe(1000);
    await expect(deleteExpense(id)).resolves.toBeUndefined();
    await expectTreasuryConsistent(db);
  });

  it("cannot leave a credit-note refund without its expense", async () => {
    const clientId = await addClient(db);
    const note = (
      await db.execute("INSERT INTO credit_notes (document_number, client_id, date, amount) VALUES ('FA-1-01', ?, '2024-03-01', 50)", [clientId])
    ).lastInsertId;
    const id = await createExpense(expense({ libelle: "remboursement FA-1-01" }), { registerLibelle: false });
    await db.execute(
      "INSERT INTO credit_note_refunds (credit_note_id, amount, date, payment_method, depense_id) VALUES (?, 50, '2024-03-01', 'cash', ?)",
      [note, id],
    );
    // Without the credit-note services registered, the refund still names the expense: the whole
    // delete is refused and nothing is removed.
    const before = await rows(db, "SELECT COUNT(*) AS n FROM caisse_movements");
    await expect(deleteExpense(id)).rejects.toMatch(/FOREIGN KEY/);
    expect(await rows(db, "SELECT COUNT(*) AS n FROM caisse_movements")).toEqual(before);
  });
});

describe("listing and display", () => {
  it("filters by day range and label, newest first, with the supplier and account joined", async () => {
    const invoice = await addSupplierInvoice(db, 1000, 0);
    const a = await createExpense(expense({ libelle: "Loyer", date: "2024-03-01" }));
    const b = await createExpense(expense({ libelle: "LOYER bureau", date: "2024-03-05", type_reglement: "transfer", ...bankFields, bank_account_id: accountId }));
    const c = await createExpense(expense({ libelle: "reglement facture -12", date: "2024-03-03", supplier_invoice_id: invoice }));
    const d = await createExpense(expense({ libelle: "Salaire — Ali", type_depense: "salaire", date: "2024-02-01" }));
    expect((await listedExpenses()).map((r) => r.id)).toEqual([b, c, a, d]);
    expect((await listedExpenses({ libelleSearch: " loy " })).map((r) => r.id)).toEqual([b, a]);

    expect((await listedExpenses({ dateFrom: "2024-03-02", dateTo: "2024-03-04" })).map((r) => r.id)).toEqual([c]);
    const [row] = await listedExpenses({ libelleSearch: "facture" });
    expect(row).toMatchObject({ si_doc: "FF-12", fournisseur_nom: "Fournisseur X", bank_account_name: null });
    expect(expenseDisplayLabel(row)).toBe("Règ. facture fournisseur N° FF-12");
    expect(expenseCounterparty(row)).toBe("Fournisseur X");
    expect((await listedExpenses({ dateFrom: "2024-03-05" }))[0]).toMatchObject({ bank_account_name: "Compte A", bank_name_label: "BIAT" });

    const exported = await listExpensesForExport({ dateFrom: "2024-01-01", dateTo: "2024-12-31", systemLibelles: ["salaire"], manualLibelles: [" Loyer ", ""] });
    expect(exported.map((r) => r.id)).toEqual([a, d]);
    expect((await listExpensesForExport({ dateFrom: "2024-03-01", dateTo: "2024-03-31" })).map((r) => r.id)).toEqual([b, c, a]);
  });

  it("takes the % and _ typed in the search as themselves", async () => {
    const percent = await createExpense(expense({ libelle: "Remise 50% fournisseur" }));
    await createExpense(expense({ libelle: "Remise 500 fournisseur" }));
    const underscore = await createExpense(expense({ libelle: "frais_poste" }));
    await createExpense(expense({ libelle: "frais sport" }));
    const backslash = await createExpense(expense({ libelle: "Réf. A\\B" }));
    expect((await listedExpenses({ libelleSearch: "50%" })).map((r) => r.id)).toEqual([percent]);
    expect((await listedExpenses({ libelleSearch: "s_p" })).map((r) => r.id)).toEqual([underscore]);
    expect((await listedExpenses({ libelleSearch: "%" })).map((r) => r.id)).toEqual([percent]);
    expect((await listedExpenses({ libelleSearch: "a\\b" })).map((r) => r.id)).toEqual([backslash]);
    // Only the letters A to Z match whatever their case: É is not é.
    const accented = await createExpense(expense({ libelle: "Électricité" }));
    expect((await listedExpenses({ libelleSearch: "éLECTRICITé" })).map((r) => r.id)).toEqual([]);
    expect((await listedExpenses({ libelleSearch: "ÉLECTRICITé" })).map((r) => r.id)).toEqual([accented]);
  });

  it("names an expense and its counterparty", () => {
    expect(expenseDisplayLabel({ libelle: "Loyer", type_depense: "salaire" })).toBe("Paiement salaire");
    expect(expenseDisplayLabel({ libelle: "  " })).toBe("Dépense");
    expect(expenseCounterparty({ partie_prenante: " Ali " })).toBe("Ali");
    expect(expenseCounterparty({})).toBe("—");
  });
});
