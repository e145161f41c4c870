import { beforeEach, describe, expect, it } from "vitest";
import { getBankAccountBalance, getCaisseBalance } from "../cash/balances";
import { insertBankMovement, insertCaisseMovement } from "../cash/movements";
import { cashInstrumentAtCaisse, depositInstrumentToBank, markInstrumentCleared, markInstrumentUnpaid } from "../instruments/instruments";
import {
  db,
  addBankAccount,
  addClient,
  expectNothingWrittenWhenFailing,
  expectTreasuryConsistent,
  rows,
  withTreasuryHost,
} from "../testing/fixture";
import {
  createOpeningEngagement,
  createOpeningInstrument,
  deleteOpeningEngagement,
  deleteOpeningInstrument,
  listOpeningEngagements,
  listOpeningInstruments,
  updateOpeningEngagement,
  updateOpeningInstrument,
  type OpeningEngagementInput,
  type OpeningInstrumentInput,
} from "./openingSituation";

let accountA: number;
let accountB: number;

withTreasuryHost();
beforeEach(async () => {
  accountA = await addBankAccount(db, "Compte A", 1000);
  accountB = await addBankAccount(db, "Compte B", 0);
});

const instrument = (over: Partial<OpeningInstrumentInput> = {}): OpeningInstrumentInput => ({
  client_id: null,
  client_name: "Société Alpha",
  type: "check",
  reference: "CH-100",
  amount: 250,
  payment_date: "2024-01-10",
  due_date: "2024-02-10",
  bank: "STB",
  ccb: null,
  ...over,
});

const engagement = (over: Partial<OpeningEngagementInput> = {}): OpeningEngagementInput => ({
  partie_prenante: "Fournisseur Z",
  type: "check",
  reference: "EM-1",
  amount: 300,
  payment_date: "2024-01-05",
  due_date: "2024-02-05",
  bank: null,
  ccb: null,
  bank_account_id: accountA,
  ...over,
});

const movements = (table: "caisse_movements" | "bank_account_movements") =>
  rows<{ amount: number; date: string; reference: string; bank_account_id?: number; portefeuille_item_id: number | null }>(
    db,
    `SELECT * FROM ${table} ORDER BY id`,
  );

describe("opening records", () => {
  it.each([
    ["zero", 0],
    ["none", null],
    ["unknown", 99999],
  ])("a client id %s is stored NULL with the given name", async (_label, clientId) => {
    const id = await createOpeningInstrument(instrument({ client_id: clientId }));
    const [row] = await rows<{ client_id: number | null; client_name: string; status: string; origin: string }>(
      db,
      "SELECT client_id, client_name, status, origin FROM portefeuille_items WHERE id = ?",
      [id],
    );
    expect(row).toEqual({ client_id: null, client_name: "Société Alpha", status: "en_portefeuille", origin: "client" });
  });

  it("keeps an existing client's id and rounds the amount on entry", async () => {
    const clientId = await addClient(db);
    const id = await createOpeningInstrument(instrument({ client_id: clientId, amount: 12.3456 }));
    const [row] = await listOpeningInstruments();
    expect(row).toMatchObject({ id, client_id: clientId, amount: 12.346 });
  });

  it("lists every status in order and never a settlement's instrument", async () => {
    const older = await createOpeningInstrument(instrument({ reference: "A", payment_date: "2024-01-01" }));
    const sameDayLow = await createOpeningInstrument(instrument({ reference: "B" }));
    const sameDayHigh = await createOpeningInstrument(instrument({ reference: "C" }));
    await cashInstrumentAtCaisse(sameDayHigh, "2024-01-20");
    await depositInstrumentToBank(older, accountA);
    await markInstrumentUnpaid(older);
    // A settlement instrument carries its payment: not of the opening shape.
    const reglement = (
      await db.execute(
        "INSERT INTO reglements (client_id, type, amount, date, payment_method, destination) VALUES (?, 'reglement_impaye', 5, '2024-03-01', 'check', 'portefeuille')",
        [await addClient(db)],
      )
    ).lastInsertId;
    await db.execute(
      "INSERT INTO portefeuille_items (reglement_id, type, reference, client_name, amount, payment_date, due_date) VALUES (?, 'check', 'S', 'X', 5, '2024-05-01', '2024-05-01')",
      [reglement],
    );
    const outgoing = await createOpeningEngagement(engagement({ payment_date: "2024-01-07" }));
    const list = await listOpeningInstruments();
    expect(list.map((r) => [r.id, r.status])).toEqual([
      [sameDayHigh, "encaisse"],
      [sameDayLow, "en_portefeuille"],
      [older, "impaye"],
    ]);
    expect(Object.keys(list[0]).sort()).toEqual(
      ["id", "type", "reference", "client_name", "amount", "payment_date", "due_date", "bank", "ccb", "status", "created_at", "client_id"].sort(),
    );
    expect(await listOpeningEngagements()).toEqual([
      expect.objectContaining({
        id: outgoing,
        client_name: "Fournisseur Z",
        status: "en_banque",
        bank_account_id: accountA,
        deposit_account_name: "Compte A",
        deposit_bank_name: "BIAT",
      }),
    ]);
  });

  it("refuses a change or a deletion of a missing item", async () => {
    for (const operation of [
      () => updateOpeningInstrument(4242, instrument()),
      () => deleteOpeningInstrument(4242),
      () => updateOpeningEngagement(4242, engagement()),
      () => deleteOpeningEngagement(4242),
    ]) {
      await expect(operation()).rejects.toThrow("Instrument introuvable.");
    }
  });
});

describe("changes carried to the movements", () => {
  it("a cashed item's change carries amount, date and reference, and the balance follows", async () => {
    const id = await createOpeningInstrument(instrument());
    await cashInstrumentAtCaisse(id, "2024-01-20");
    expect(await getCaisseBalance(db)).toBe(250);
    await updateOpeningInstrument(id, instrument({ amount: 275.5, reference: "CH-101", payment_date: "2024-01-12" }));
    expect(await movements("caisse_movements")).toEqual([
      expect.objectContaining({ amount: 275.5, date: "2024-01-12", reference: "CH-101", portefeuille_item_id: id }),
    ]);
    expect(await getCaisseBalance(db)).toBe(275.5);
    await expectTreasuryConsistent(db);
  });

  it("finds an unlinked legacy movement by the old reference", async () => {
    const id = await createOpeningInstrument(instrument());
    await depositInstrumentToBank(id, accountA);
    await db.execute("UPDATE portefeuille_items SET status = 'encaisse' WHERE id = ?", [id]);
    await insertBankMovement(accountA, { date: "2024-01-25", amount: 250, movement_type: "credit", source: "instrument_encaisse", reference: "CH-100" }, db);
    await updateOpeningInstrument(id, instrument({ reference: "CH-200", amount: 260 }));
    expect(await movements("bank_account_movements")).toEqual([
      expect.objectContaining({ amount: 260, reference: "CH-200", portefeuille_item_id: null, bank_account_id: accountA }),
    ]);
    await deleteOpeningInstrument(id);
    expect(await movements("bank_account_movements")).toEqual([]);
  });

  it("two items sharing a reference leave each other's movements alone", async () => {
    const first = await createOpeningInstrument(instrument());
    const second = await createOpeningInstrument(instrument({ amount: 100 }));
    await cashInstrumentAtCaisse(first, "2024-01-20");
    await cashInstrumentAtCaisse(second, "2024-01-21");
    await updateOpeningInstrument(first, instrument({ amount: 111 }));
    expect((await movements("caisse_movements")).map((m) => [m.portefeuille_item_id, m.amount])).toEqual([
      [first, 111],
      [second, 100],
    ]);
    await deleteOpeningInstrument(first);
    expect((await movements("caisse_movements")).map((m) => [m.portefeuille_item_id, m.amount])).toEqual([[second, 100]]);
    await expectTreasuryConsistent(db);
  });

  it("an engagement's new account takes its debit", async () => {
    const id = await createOpeningEngagement(engagement());
    expect(await getBankAccountBalance(accountA, db)).toBe(1000);
    await markInstrumentCleared(id, "2024-02-05");
    expect(await getBankAccountBalance(accountA, db)).toBe(700);
    await updateOpeningEngagement(id, engagement({ bank_account_id: accountB, amount: 320, reference: "EM-2" }));
    expect(await getBankAccountBalance(accountA, db)).toBe(1000);
    expect(await getBankAccountBalance(accountB, db)).toBe(-320);
    expect(await movements("bank_account_movements")).toEqual([
      expect.objectContaining({ amount: 320, reference: "EM-2", date: "2024-01-05", bank_account_id: accountB }),
    ]);
    await expectTreasuryConsistent(db);
    await deleteOpeningEngagement(id);
    expect(await movements("bank_account_movements")).toEqual([]);
    expect(await rows(db, "SELECT id FROM portefeuille_items")).toEqual([]);
  });

  it("a deletion takes the dependent instruments and only its own movements", async () => {
    const id = await createOpeningInstrument(instrument());
    const other = await createOpeningInstrument(instrument({ reference: "CH-OTHER" }));
    await cashInstrumentAtCaisse(id, "2024-01-20");
    await cashInstrumentAtCaisse(other, "2024-01-20");
    await insertCaisseMovement({ date: "2024-01-22", amount: 40, movement_type: "credit", source: "recette", reference: "CH-100" }, db);
    const dependent = (
      await db.execute(
        "INSERT INTO portefeuille_items (type, reference, client_name, amount, payment_date, due_date, original_impaye_id) VALUES ('check', 'R', 'X', 5, '2024-05-01', '2024-05-01', ?)",
        [id],
      )
    ).lastInsertId;
    await deleteOpeningInstrument(id);
    expect((await rows<{ id: number }>(db, "SELECT id FROM portefeuille_items ORDER BY id")).map((r) => r.id)).toEqual([other]);
    expect(dependent).toBeGreaterThan(0);
    expect((await movements("caisse_movements")).map((m) => [m.portefeuille_item_id, m.amount])).toEqual([
      [other, 250],
      [null, 40],
    ]);
  });
});

describe("files without the client column", () => {
  it("creates, lists and changes without it", async () => {
    await db.execute("ALTER TABLE portefeuille_items DROP COLUMN client_id");
    try {
      const clientId = await addClient(db);
      const id = await createOpeningInstrument(instrument({ client_id: clientId }));
      await updateOpeningInstrument(id, instrument({ client_id: clientId, reference: "CH-9" }));
      expect(await listOpeningInstruments()).toEqual([expect.objectContaining({ id, reference: "CH-9", client_id: null })]);
    } finally {
      await db.execute("ALTER TABLE portefeuille_items ADD COLUMN client_id INTEGER");
    }
  });
});

describe("failures leave nothing changed", () => {
  it.each([
    ["a change", "caisse_movements", "UPDATE", (id: number) => updateOpeningInstrument(id, instrument({ amount: 999, reference: "X" }))],
    ["a deletion", "portefeuille_items", "DELETE", (id: number) => deleteOpeningInstrument(id)],
  ] as const)("%s", async (_label, table, event, operation) => {
    const id = await createOpeningInstrument(instrument());
    await cashInstrumentAtCaisse(id, "2024-01-20");
    await expectNothingWrittenWhenFailing(db, table, event, () => operation(id));
  });

  it("an engagement's change and deletion", async () => {
    const id = await createOpeningEngagement(engagement());
    await markInstrumentCleared(id, "2024-02-05");
    await expectNothingWrittenWhenFailing(db, "bank_account_movements", "UPDATE", () =>
      updateOpeningEngagement(id, engagement({ bank_account_id: accountB })),
    );
    await expectNothingWrittenWhenFailing(db, "portefeuille_items", "DELETE", () => deleteOpeningEngagement(id));
  });
});
