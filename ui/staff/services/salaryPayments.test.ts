import { describe, expect, it } from "vitest";
import { getBankAccountBalance, getCaisseBalance } from "../../treasury/cash/balances";
import { addBankAccount, expectNothingWrittenWhenFailing, expectTreasuryConsistent, rows } from "../../treasury/testing/fixture";
import { db, withStaffHost } from "../testing/fixture";
import { readTypedNumber } from "../../data/typedNumber";
import { getMonthlyPresenceSummary } from "./presence";
import { addEmployee } from "../testing/fixture";
import { recordSalaryPayment, type SalaryPaymentInput } from "./salaryPayments";

withStaffHost();

const employee = { first_name: " Ali ", last_name: "Ben  Salah" };

const payment = (extra: Partial<SalaryPaymentInput> = {}): SalaryPaymentInput => ({
  employee,
  kind: "full",
  amount: 300,
  date: "2024-04-10",
  method: "cash",
  bankAccount: null,
  ccb: " 0811 ",
  reference: " VIR-7 ",
  echeance: "2024-05-10",
  ...extra,
});

const expenseRow = async (id: number) => (await rows(db, "SELECT * FROM depenses WHERE id = ?", [id]))[0];

describe("recordSalaryPayment", () => {
  it("in cash: the expense row with null bank columns and a linked cash debit", async () => {
    const id = await recordSalaryPayment(payment({ kind: "avance", bankAccount: { id: 5, bank_name: "BIAT" } }));
    expect(await expenseRow(id)).toMatchObject({
      date: "2024-04-10",
      compte: "caisse",
      libelle: "Salaire — Ali  Ben  Salah",
      partie_prenante: "Ali Ben Salah",
      objet: "Avance",
      montant_ttc: 300,
      valeur_tva: 0,
      banque: null,
      type_reglement: "cash",
      ccb_num: null,
      reference: null,
      echeance: null,
      type_depense: "salaire",
      bank_account_id: null,
      reglement_id: null,
      supplier_invoice_id: null,
    });
    expect(await rows(db, "SELECT movement_type, amount, source FROM caisse_movements WHERE depense_id = ?", [id])).toEqual([
      { movement_type: "debit", amount: 300, source: "depense" },
    ]);
    expect(await getCaisseBalance()).toBe(-300);
    expect(await rows(db, "SELECT label FROM depense_libelles")).toEqual([]);
    await expectTreasuryConsistent(db);
  });

  it("by transfer: a bank debit with the trimmed reference", async () => {
    const accountId = await addBankAccount(db, "Compte A", 1000);
    const id = await recordSalaryPayment(payment({ method: "transfer", bankAccount: { id: accountId, bank_name: "BIAT" } }));
    expect(await expenseRow(id)).toMatchObject({
      compte: "banque",
      objet: "Paiement complet",
      banque: "BIAT",
      ccb_num: "0811",
      reference: "VIR-7",
      echeance: "2024-05-10",
      bank_account_id: accountId,
    });
    expect(await rows(db, "SELECT movement_type, amount, reference FROM bank_account_movements WHERE depense_id = ?", [id])).toEqual([
      { movement_type: "debit", amount: 300, reference: "VIR-7" },
    ]);
    expect(await getBankAccountBalance(accountId)).toBe(700);
    await expectTreasuryConsistent(db);
  });

  it("by cheque: an outgoing instrument at the bank, labelled with the names as stored", async () => {
    const accountId = await addBankAccount(db, "Compte A", 1000);
    const id = await recordSalaryPayment(payment({ method: "check", ccb: "", bankAccount: { id: accountId, bank_name: "BIAT" } }));
    expect(await expenseRow(id)).toMatchObject({ ccb_num: null, type_reglement: "check" });
    expect(
      await rows(db, "SELECT type, status, origin, client_name, reference, due_date, amount FROM portefeuille_items WHERE depense_id = ?", [id]),
    ).toEqual([
      {
        type: "check",
        status: "en_banque",
        origin: "depense",
        client_name: "Salaire — Ali  Ben  Salah",
        reference: "VIR-7",
        due_date: "2024-05-10",
        amount: 300,
      },
    ]);
    expect(await getBankAccountBalance(accountId)).toBe(1000);
    await expectTreasuryConsistent(db);
  });

  it("stores an amount typed with a comma, rounded to the millime, and counts it in its own month", async () => {
    await addEmployee({ first_name: employee.first_name, last_name: employee.last_name });
    await recordSalaryPayment(payment({ amount: readTypedNumber("125,5") ?? 0 }));
    await recordSalaryPayment(payment({ amount: 10.0004, kind: "avance" }));
    await recordSalaryPayment(payment({ amount: 40, date: "2024-05-01" }));
    expect(await rows(db, "SELECT montant_ttc FROM depenses ORDER BY id")).toEqual([
      { montant_ttc: 125.5 },
      { montant_ttc: 10 },
      { montant_ttc: 40 },
    ]);
    expect((await getMonthlyPresenceSummary("2024-04")).map((row) => row.paid_amount)).toEqual([135.5]);
    expect((await getMonthlyPresenceSummary("2024-05")).map((row) => row.paid_amount)).toEqual([40]);
  });

  it.each([
    ["caisse_movements", payment()],
    ["portefeuille_items", payment({ method: "traite", bankAccount: { id: 0, bank_name: "BIAT" } })],
  ])("leaves nothing written when the write to %s fails", async (table, input) => {
    const accountId = await addBankAccount(db, "Compte A", 1000);
    const withAccount = input.bankAccount ? { ...input, bankAccount: { id: accountId, bank_name: "BIAT" } } : input;
    await expectNothingWrittenWhenFailing(db, table, "INSERT", () => recordSalaryPayment(withAccount));
  });
});
