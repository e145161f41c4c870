import { beforeEach, describe, expect, it } from "vitest";
import {
  db,
  addBankAccount,
  addSupplierInvoice,
  expectNothingWrittenWhenFailing,
  expectTreasuryConsistent,
  rows,
  withTreasuryHost,
} from "../testing/fixture";
import { listedRows } from "../../data/testing/listedRows";
import { supplierInvoiceListSource } from "../../purchasing/services/supplierInvoiceList";
import { paySupplierInvoice, type SupplierInvoicePaymentInput } from "./supplierInvoicePayments";

let accountId: number;

withTreasuryHost();
beforeEach(async () => {
  accountId = await addBankAccount(db, "Compte A", 5000);
});

const payment = (invoiceId: number, extra: Partial<SupplierInvoicePaymentInput> = {}): SupplierInvoicePaymentInput => ({
  supplier_invoice_id: invoiceId,
  amount: 100,
  payment_date: "2024-04-02",
  type_reglement: "cash",
  ...extra,
});
const bankFields = () => ({ banque: "BIAT", ccb_num: "0001", reference: "CH-7", echeance: "2024-05-01", bank_account_id: accountId });

const invoiceState = async (id: number) =>
  (await rows<{ paid_amount: number; status: string }>(db, "SELECT paid_amount, status FROM supplier_invoices WHERE id = ?", [id]))[0];

describe("paySupplierInvoice", () => {
  it.each([
    [600, null, 1000],
    [600.0004, null, 1000],
    [600.001, "Montant supérieur au reste à payer.", 400],
    [0.0004, "Le montant doit être positif.", 400],
  ])("on 1000.000 with 400.000 paid, %s gives %s", async (amount, refusal, paid) => {
    const invoiceId = await addSupplierInvoice(db, 1000, 400);
    const outcome = paySupplierInvoice(payment(invoiceId, { amount }));
    if (refusal) await expect(outcome).rejects.toThrow(refusal);
    else await outcome;
    expect(await invoiceState(invoiceId)).toEqual({ paid_amount: paid, status: "recorded" });
    expect(await rows(db, "SELECT montant_ttc FROM depenses")).toEqual(refusal ? [] : [{ montant_ttc: 600 }]);
    await expectTreasuryConsistent(db);
  });

  it.each([
    ["FF-2024-07", "reglement facture -2024-07"],
    ["a12", "reglement facture -A12"],
  ])("labels the payment of %s as %s, outside the label catalogue", async (number, libelle) => {
    const invoiceId = await addSupplierInvoice(db, 500, 0, "recorded", number);
    await paySupplierInvoice(payment(invoiceId));
    expect(
      await rows(db, "SELECT libelle, partie_prenante, objet, valeur_tva, supplier_invoice_id, type_depense FROM depenses"),
    ).toEqual([
      {
        libelle,
        partie_prenante: "Fournisseur X",
        objet: `Facture fournisseur ${number}`,
        valeur_tva: 0,
        supplier_invoice_id: invoiceId,
        type_depense: null,
      },
    ]);
    expect(await rows(db, "SELECT label FROM depense_libelles")).toEqual([]);
    await expectTreasuryConsistent(db);
  });

  it.each([
    ["cash", "caisse debit", null],
    ["transfer", "bank debit CH-7", null],
    ["check", "", "check CH-7 FF-12"],
    ["traite", "", "traite CH-7 FF-12"],
  ])("books a %s payment like any expense", async (method, movement, instrument) => {
    const invoiceId = await addSupplierInvoice(db, 500, 0);
    // A cash payment drops the bank details the caller sent.
    await paySupplierInvoice(payment(invoiceId, { type_reglement: method, ...bankFields() }));
    const [expense] = await rows<Record<string, unknown>>(
      db,
      "SELECT id, compte, banque, ccb_num, reference, echeance, bank_account_id FROM depenses",
    );
    if (method === "cash") {
      expect(expense).toMatchObject({ compte: "caisse", banque: null, ccb_num: null, reference: null, echeance: null, bank_account_id: null });
    } else {
      expect(expense).toMatchObject({ compte: "banque", banque: "BIAT", reference: "CH-7", bank_account_id: accountId });
    }
    const movements = [
      ...(await rows<{ t: string }>(db, "SELECT 'caisse ' || movement_type AS t FROM caisse_movements WHERE depense_id = ? AND amount = 100", [expense.id])),
      ...(await rows<{ t: string }>(
        db,
        "SELECT 'bank ' || movement_type || ' ' || reference AS t FROM bank_account_movements WHERE depense_id = ? AND amount = 100",
        [expense.id],
      )),
    ].map((row) => row.t);
    expect(movements).toEqual(movement ? [movement] : []);
    const issued = await rows<{ t: string }>(
      db,
      "SELECT type || ' ' || reference || ' ' || invoice_number AS t FROM portefeuille_items WHERE depense_id = ? AND status = 'en_banque'",
      [expense.id],
    );
    expect(issued.map((row) => row.t)).toEqual(instrument ? [instrument] : []);
    expect(await invoiceState(invoiceId)).toEqual({ paid_amount: 100, status: "recorded" });
    await expectTreasuryConsistent(db);
  });

  it("pays in parts up to the rest, then refuses", async () => {
    const invoiceId = await addSupplierInvoice(db, 1000, 0);
    await paySupplierInvoice(payment(invoiceId, { amount: 300.25 }));
    await paySupplierInvoice(payment(invoiceId, { amount: 699.75, type_reglement: "transfer", ...bankFields() }));
    await expect(paySupplierInvoice(payment(invoiceId, { amount: 0.001 }))).rejects.toThrow("Montant supérieur au reste à payer.");
    expect(await invoiceState(invoiceId)).toEqual({ paid_amount: 1000, status: "recorded" });
    expect(await rows(db, "SELECT montant_ttc FROM depenses ORDER BY id")).toEqual([{ montant_ttc: 300.25 }, { montant_ttc: 699.75 }]);
    await expectTreasuryConsistent(db);
  });

  it("lets only one of two payments at once take the same rest", async () => {
    const invoiceId = await addSupplierInvoice(db, 1000, 400);
    const outcomes = await Promise.allSettled([
      paySupplierInvoice(payment(invoiceId, { amount: 400 })),
      paySupplierInvoice(payment(invoiceId, { amount: 400 })),
    ]);
    expect(outcomes.map((outcome) => outcome.status).sort()).toEqual(["fulfilled", "rejected"]);
    expect(await invoiceState(invoiceId)).toEqual({ paid_amount: 800, status: "recorded" });
    expect(await rows(db, "SELECT COUNT(*) AS n FROM depenses")).toEqual([{ n: 1 }]);
    await expectTreasuryConsistent(db);
  });

  it("refuses an unknown invoice", async () => {
    await expect(paySupplierInvoice(payment(999_999))).rejects.toThrow("Facture fournisseur introuvable.");
  });

  it.each([
    ["cash", "caisse_movements"],
    ["check", "portefeuille_items"],
  ])("leaves every table unchanged when the %s payment's booking fails", async (method, table) => {
    const invoiceId = await addSupplierInvoice(db, 1000, 400);
    await expectNothingWrittenWhenFailing(db, table, "INSERT", () =>
      paySupplierInvoice(payment(invoiceId, { type_reglement: method, ...bankFields() })),
    );
    await expectTreasuryConsistent(db);
  });
});

describe("the supplier invoices list", () => {
  it("lists invoices with their supplier, newest first", async () => {
    const older = await addSupplierInvoice(db, 200, 50, "recorded", "FF-1");
    const newer = await addSupplierInvoice(db, 300, 0, "cancelled", "FF-2");
    await db.execute("UPDATE supplier_invoices SET created_at = '2024-01-01 10:00:00' WHERE id = ?", [older]);
    await db.execute("UPDATE supplier_invoices SET created_at = '2024-02-01 10:00:00' WHERE id = ?", [newer]);
    const listed = await listedRows(supplierInvoiceListSource({ search: "", status: "", dateFrom: "", dateTo: "" }));
    expect(listed.map(({ id, document_number, fournisseur_name, total_amount, paid_amount, status }) => ({
      id,
      document_number,
      fournisseur_name,
      total_amount,
      paid_amount,
      status,
    }))).toEqual([
      { id: newer, document_number: "FF-2", fournisseur_name: "Fournisseur X", total_amount: 300, paid_amount: 0, status: "cancelled" },
      { id: older, document_number: "FF-1", fournisseur_name: "Fournisseur X", total_amount: 200, paid_amount: 50, status: "recorded" },
    ]);
  });
});
