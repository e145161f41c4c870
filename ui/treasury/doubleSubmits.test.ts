// Every treasury action a button starts, sent twice at once (a double click): each has exactly
// one effect, since its guards are read inside its transaction.
import { beforeEach, describe, expect, it } from "vitest";
import { createExpense, deleteExpense, updateExpense } from "./expenses/expenses";
import {
  cashInstrumentAtCaisse,
  depositInstrumentToBank,
  markInstrumentCleared,
  markInstrumentLost,
  markInstrumentUnpaid,
  settleUnpaidInstrument,
} from "./instruments/instruments";
import { applyAdvanceToInvoice, deleteAdvanceApplication } from "./payments/advances";
import { recordInvoicePayment, type InvoicePaymentInput } from "./payments/invoicePayments";
import { deleteReglement } from "./payments/reglementChanges";
import {
  db,
  addAdvance,
  addBankAccount,
  addClient,
  addInvoice,
  addSupplierInvoice,
  expectTreasuryConsistent,
  rows,
  withTreasuryHost,
} from "./testing/fixture";

let clientId: number;
let accountId: number;
let invoiceId: number;

withTreasuryHost();
beforeEach(async () => {
  clientId = await addClient(db);
  accountId = await addBankAccount(db, "Compte A", 1000);
  invoiceId = await addInvoice(db, clientId, 500, "FC-00005");
});

const fullPayment = (extra: Partial<InvoicePaymentInput> = {}): InvoicePaymentInput => ({
  invoiceId,
  clientId,
  clientName: "Société Alpha",
  invoiceNumber: "FC-00005",
  amount: 500,
  date: "2024-03-01",
  paymentMethod: "cash",
  ...extra,
});

// A cheque that paid the invoice, taken through the given transitions.
async function cheque(...steps: ("deposit" | "unpaid")[]): Promise<number> {
  await recordInvoicePayment(fullPayment({ paymentMethod: "check", reference: "CH-1", dueDate: "2024-03-31" }));
  const [{ id }] = await rows<{ id: number }>(db, "SELECT MAX(id) AS id FROM portefeuille_items");
  for (const step of steps) {
    if (step === "deposit") await depositInstrumentToBank(id, accountId);
    else await markInstrumentUnpaid(id);
  }
  return id;
}

const count = async (sql: string) => (await rows<{ n: number }>(db, `SELECT COUNT(*) AS n FROM ${sql}`))[0].n;
const supplierPaid = async () => (await rows<{ paid_amount: number }>(db, "SELECT paid_amount FROM supplier_invoices"))[0].paid_amount;
const expenseOnSupplierInvoice = async () =>
  createExpense({
    date: "2024-03-01",
    libelle: "reglement facture -12",
    montant_ttc: 100,
    valeur_tva: 0,
    type_reglement: "cash",
    supplier_invoice_id: await addSupplierInvoice(db, 300, 100),
  });

const ONE_REFUSED = ["fulfilled", "rejected"];
const BOTH_PASS = ["fulfilled", "fulfilled"];

type Case = [name: string, setup: () => Promise<() => Promise<unknown>>, outcomes: string[], effect: () => Promise<unknown>, expected: unknown];

const cases: Case[] = [
  [
    "paying the whole invoice in cash",
    async () => () => recordInvoicePayment(fullPayment()),
    ONE_REFUSED,
    async () => [await count("reglements"), await count("caisse_movements")],
    [1, 1],
  ],
  [
    "paying the whole invoice by cheque",
    async () => () => recordInvoicePayment(fullPayment({ paymentMethod: "check", reference: "CH-1" })),
    ONE_REFUSED,
    async () => [await count("reglements"), await count("portefeuille_items")],
    [1, 1],
  ],
  [
    "applying an advance to the whole rest",
    async () => {
      await addAdvance(db, clientId, 800, "2024-02-01");
      return () => applyAdvanceToInvoice({ invoiceId, amount: 500 });
    },
    ONE_REFUSED,
    async () => [await count("avance_allocations"), (await rows(db, "SELECT amount_applied FROM reglements WHERE type = 'avance'"))[0]],
    [1, { amount_applied: 500 }],
  ],
  [
    "deleting an advance application",
    async () => {
      await addAdvance(db, clientId, 800, "2024-02-01");
      await applyAdvanceToInvoice({ invoiceId: await addInvoice(db, clientId, 200), amount: 150 });
      const { applicationReglementId } = await applyAdvanceToInvoice({ invoiceId, amount: 300 });
      return () => deleteAdvanceApplication(applicationReglementId);
    },
    ONE_REFUSED,
    async () => rows(db, "SELECT amount_applied FROM reglements WHERE type = 'avance'"),
    [{ amount_applied: 150 }],
  ],
  [
    "deleting a payment",
    async () => {
      await recordInvoicePayment(fullPayment({ amount: 200 }));
      const [{ id }] = await rows<{ id: number }>(db, "SELECT id FROM reglements");
      await recordInvoicePayment(fullPayment({ amount: 100 }));
      return () => deleteReglement(id);
    },
    ONE_REFUSED,
    async () => [await count("reglements"), await count("caisse_movements")],
    [1, 1],
  ],
  [
    "depositing a cheque at the bank",
    async () => {
      const id = await cheque();
      return () => depositInstrumentToBank(id, accountId);
    },
    ONE_REFUSED,
    async () => rows(db, "SELECT status, bank_account_id = ? AS on_account FROM portefeuille_items", [accountId]),
    [{ status: "en_banque", on_account: 1 }],
  ],
  [
    "cashing a cheque at the cash box",
    async () => {
      const id = await cheque();
      return () => cashInstrumentAtCaisse(id, "2024-03-05");
    },
    ONE_REFUSED,
    async () => count("caisse_movements WHERE source = 'instrument_encaisse'"),
    1,
  ],
  [
    "clearing a deposited cheque",
    async () => {
      const id = await cheque("deposit");
      return () => markInstrumentCleared(id, "2024-03-10");
    },
    ONE_REFUSED,
    async () => count("bank_account_movements WHERE source = 'instrument_encaisse'"),
    1,
  ],
  [
    "clearing an issued cheque",
    async () => {
      await createExpense({
        date: "2024-03-01",
        libelle: "Loyer",
        montant_ttc: 250,
        valeur_tva: 0,
        type_reglement: "check",
        reference: "OUT-1",
        bank_account_id: accountId,
      });
      const [{ id }] = await rows<{ id: number }>(db, "SELECT id FROM portefeuille_items");
      return () => markInstrumentCleared(id, "2024-03-10");
    },
    ONE_REFUSED,
    async () => count("bank_account_movements WHERE source = 'depense'"),
    1,
  ],
  [
    "marking a cheque unpaid",
    async () => {
      const id = await cheque("deposit");
      return () => markInstrumentUnpaid(id);
    },
    ONE_REFUSED,
    async () => rows(db, "SELECT paid_amount, status FROM invoices"),
    [{ paid_amount: 0, status: "unpaid" }],
  ],
  [
    "settling an unpaid cheque",
    async () => {
      const id = await cheque("deposit", "unpaid");
      return () => settleUnpaidInstrument(id, { date: "2024-04-01", paymentMethod: "cash" });
    },
    ONE_REFUSED,
    async () => [await count("reglements WHERE type = 'reglement_impaye'"), await count("caisse_movements")],
    [1, 1],
  ],
  [
    "writing an unpaid cheque off",
    async () => {
      const id = await cheque("deposit", "unpaid");
      return () => markInstrumentLost(id, "2024-04-01");
    },
    ONE_REFUSED,
    async () => rows(db, "SELECT status, resolved_at FROM portefeuille_items"),
    [{ status: "perte", resolved_at: "2024-04-01" }],
  ],
  [
    "changing the amount of a supplier invoice's payment",
    async () => {
      const id = await expenseOnSupplierInvoice();
      return () => updateExpense({ id, date: "2024-03-02", montant_ttc: 150 });
    },
    BOTH_PASS,
    supplierPaid,
    150,
  ],
  [
    "deleting a supplier invoice's payment",
    async () => {
      const id = await expenseOnSupplierInvoice();
      await db.execute("UPDATE supplier_invoices SET paid_amount = 200");
      return () => deleteExpense(id);
    },
    BOTH_PASS,
    async () => [await supplierPaid(), await count("caisse_movements")],
    [100, 0],
  ],
];

describe("double submits", () => {
  it.each(cases)("%s", async (_name, setup, outcomes, effect, expected) => {
    const action = await setup();
    const settled = await Promise.allSettled([action(), action()]);
    expect(settled.map((s) => s.status).sort()).toEqual(outcomes);
    expect(await effect()).toEqual(expected);
    await expectTreasuryConsistent(db);
  });
});
