import { describe, expect, it } from "vitest";
import { getBankAccountBalance, getCaisseBalance } from "../cash/balances";
import {
  db,
  addBankAccount,
  expectNothingWrittenWhenFailing,
  expectTreasuryConsistent,
  rows,
  setCaisseStartingBalance,
  withTreasuryHost,
} from "../testing/fixture";
import {
  createManualReleveEntry,
  deleteManualReleveEntry,
  getManualReleveEntry,
  updateManualReleveEntry,
  type ManualReleveEntryInput,
} from "./manualReleveEntries";

withTreasuryHost();

const line = (extra: Partial<ManualReleveEntryInput> = {}): ManualReleveEntryInput => ({
  scope: "caisse",
  date: "2024-05-02",
  partie: " Banque ",
  libelle: " Frais ",
  movementType: "debit",
  amount: 50,
  ...extra,
});

const entryRow = (id: number) =>
  rows(db, "SELECT scope, bank_account_id, date, partie, libelle, movement_type, amount, caisse_movement_id, bank_movement_id FROM manual_releve_entries WHERE id = ?", [id]);

describe("manual statement lines", () => {
  it.each([
    [{ amount: 0.0004 }, "Le montant doit être positif."],
    [{ amount: undefined as unknown as number }, "Le montant doit être positif."],
    [{ amount: -5, date: "" }, "Le montant doit être positif."],
    [{ date: "  " }, "La date est obligatoire."],
    [{ partie: "   ", libelle: "" }, "La partie prenante est obligatoire."],
    [{ libelle: " " }, "Le libellé est obligatoire."],
    [{ scope: "bank" as const, bankAccountId: null }, "Sélectionnez un compte bancaire."],
  ])("refuses %j with %s before writing anything", async (extra, message) => {
    await expect(createManualReleveEntry(line(extra))).rejects.toThrow(message);
    expect(await rows(db, "SELECT id FROM manual_releve_entries")).toEqual([]);
    expect(await rows(db, "SELECT id FROM caisse_movements UNION ALL SELECT id FROM bank_account_movements")).toEqual([]);
  });

  it("books a cash line both ways linked, moves the balance, changes and deletes it with its movement", async () => {
    await setCaisseStartingBalance(db, "200");
    const account = await addBankAccount(db);
    const id = await createManualReleveEntry(line({ amount: 12.3456, bankAccountId: account }));
    const [entry] = await entryRow(id);
    expect(entry).toMatchObject({ scope: "caisse", bank_account_id: null, partie: "Banque", libelle: "Frais", amount: 12.346 });
    expect(await rows(db, "SELECT id, date, amount, movement_type, source, manual_releve_entry_id, reference FROM caisse_movements")).toEqual([
      { id: entry.caisse_movement_id, date: "2024-05-02", amount: 12.346, movement_type: "debit", source: "manual_releve", manual_releve_entry_id: id, reference: null },
    ]);
    expect(await getCaisseBalance(db)).toBe(187.654);

    await updateManualReleveEntry({ id, date: "2024-06-01", partie: "Client ", libelle: " Dépôt", movementType: "credit", amount: 50 });
    expect(await getManualReleveEntry(id)).toMatchObject({ scope: "caisse", date: "2024-06-01", partie: "Client", libelle: "Dépôt", movement_type: "credit", amount: 50 });
    expect(await rows(db, "SELECT date, amount, movement_type FROM caisse_movements")).toEqual([{ date: "2024-06-01", amount: 50, movement_type: "credit" }]);
    expect(await getCaisseBalance(db)).toBe(250);
    await expectTreasuryConsistent(db);

    await deleteManualReleveEntry(id);
    await deleteManualReleveEntry(id);
    expect(await getManualReleveEntry(id)).toBeNull();
    expect(await rows(db, "SELECT id FROM caisse_movements")).toEqual([]);
    expect(await getCaisseBalance(db)).toBe(200);
  });

  it("gives a bank line's movement its account and the libellé as reference, also after a change", async () => {
    const account = await addBankAccount(db, "Compte A", 100);
    const id = await createManualReleveEntry(line({ scope: "bank", bankAccountId: account, movementType: "credit", amount: 30 }));
    const movement = () => rows(db, "SELECT bank_account_id, amount, movement_type, source, manual_releve_entry_id, reference FROM bank_account_movements");
    expect(await movement()).toEqual([
      { bank_account_id: account, amount: 30, movement_type: "credit", source: "manual_releve", manual_releve_entry_id: id, reference: "Frais" },
    ]);
    expect(await getBankAccountBalance(account, db)).toBe(130);
    await updateManualReleveEntry({ id, date: "2024-05-03", partie: "Banque", libelle: " Agios ", movementType: "debit", amount: 10 });
    expect(await movement()).toEqual([
      { bank_account_id: account, amount: 10, movement_type: "debit", source: "manual_releve", manual_releve_entry_id: id, reference: "Agios" },
    ]);
    expect((await entryRow(id))[0]).toMatchObject({ scope: "bank", bank_account_id: account });
    expect(await getBankAccountBalance(account, db)).toBe(90);
    await expect(updateManualReleveEntry({ id: id + 100, date: "2024-05-03", partie: "x", libelle: "y", movementType: "debit", amount: 1 })).rejects.toThrow(
      "Ligne introuvable.",
    );
  });

  it("leaves every table as it was when a later statement fails", async () => {
    const account = await addBankAccount(db);
    await expectNothingWrittenWhenFailing(db, "caisse_movements", "INSERT", () => createManualReleveEntry(line()));
    await expectNothingWrittenWhenFailing(db, "manual_releve_entries", "UPDATE", () =>
      createManualReleveEntry(line({ scope: "bank", bankAccountId: account })),
    );
    const id = await createManualReleveEntry(line({ scope: "bank", bankAccountId: account }));
    await expectNothingWrittenWhenFailing(db, "bank_account_movements", "UPDATE", () =>
      updateManualReleveEntry({ id, date: "2024-07-01", partie: "P", libelle: "L", movementType: "credit", amount: 9 }),
    );
    await expectNothingWrittenWhenFailing(db, "manual_releve_entries", "DELETE", () => deleteManualReleveEntry(id));
  });
});
