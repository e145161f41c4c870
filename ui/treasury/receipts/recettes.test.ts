import { beforeEach, describe, expect, it } from "vitest";
import { listedRows } from "../../data/testing/listedRows";
import { getBankAccountBalance, getCaisseBalance } from "../cash/balances";
import { cashInstrumentAtCaisse, depositInstrumentToBank, markInstrumentCleared } from "../instruments/instruments";
import {
  db,
  addBankAccount,
  dumpRows,
  expectNothingWrittenWhenFailing,
  expectTreasuryConsistent,
  recordingSelects,
  rows,
  withTreasuryHost,
} from "../testing/fixture";
import {
  canDeleteRecette,
  canEditRecette,
  createRecette,
  deleteRecette,
  listRecettes,
  updateRecette,
  type RecetteInput,
  type RecetteFilters,
} from "./recettes";

const listedRecettes = (filters: RecetteFilters = {}) => listedRows(listRecettes(filters));

let accountId: number;
let otherAccountId: number;

withTreasuryHost();
beforeEach(async () => {
  accountId = await addBankAccount(db, "Compte A", 1000);
  otherAccountId = await addBankAccount(db, "Compte B", 0);
});

const EDIT_REFUSAL = "Instrument résolu (apuré / perte) : modification bloquée pour préserver la cohérence.";
const DELETE_REFUSAL = "Instrument résolu (apuré / perte) : suppression bloquée pour préserver la cohérence.";

const receipt = (extra: Partial<RecetteInput> = {}): RecetteInput => ({
  date: "2024-03-01",
  libelle: "Subvention",
  montant: 150,
  payment_method: "cash",
  ...extra,
});

// Every row that carries the receipt's id, in the three tables that book it.
async function bookings(recetteId: number) {
  return {
    caisse: await rows(db, "SELECT date, amount, movement_type, source FROM caisse_movements WHERE recette_id = ? ORDER BY id", [recetteId]),
    bank: await rows(
      db,
      "SELECT bank_account_id, date, amount, movement_type, source, reference FROM bank_account_movements WHERE recette_id = ? ORDER BY id",
      [recetteId],
    ),
    instruments: await rows(
      db,
      `SELECT reglement_id, type, reference, client_name, amount, payment_date, due_date, bank, ccb, status, origin, bank_account_id
       FROM portefeuille_items WHERE recette_id = ? ORDER BY id`,
      [recetteId],
    ),
  };
}

const balances = async () => ({ caisse: await getCaisseBalance(db), bank: await getBankAccountBalance(accountId, db) });

const instrumentOf = async (recetteId: number) =>
  (await rows<{ id: number }>(db, "SELECT id FROM portefeuille_items WHERE recette_id = ?", [recetteId]))[0].id;

describe("a receipt of each method: booking, change and deletion", () => {
  const cases: {
    method: RecetteInput["payment_method"];
    details: () => Partial<RecetteInput>;
    booked: (r: RecetteInput) => Awaited<ReturnType<typeof bookings>>;
    // How the money reaches the balances after creation (an instrument's cashing), and where.
    cashing?: (instrumentId: number) => Promise<void>;
    where: "caisse" | "bank";
    // The date of the credit after the change: the receipt's new date, or the cashing's.
    creditDate: string;
  }[] = [
    {
      method: "cash",
      details: () => ({}),
      booked: (r) => ({ caisse: [{ date: r.date, amount: 150, movement_type: "credit", source: "recette" }], bank: [], instruments: [] }),
      where: "caisse",
      creditDate: "2024-03-20",
    },
    {
      method: "transfer",
      details: () => ({ reference: "VIR-7", bank: "Attijari", bank_account_id: accountId }),
      booked: (r) => ({
        caisse: [],
        bank: [{ bank_account_id: accountId, date: r.date, amount: 150, movement_type: "credit", source: "recette", reference: "VIR-7" }],
        instruments: [],
      }),
      where: "bank",
      creditDate: "2024-03-20",
    },
    {
      method: "check",
      details: () => ({ reference: "CH-12", bank: "STB", ccb: "0123", due_date: "2024-04-30", partie_versante: " Ministère " }),
      booked: (r) => ({
        caisse: [],
        bank: [],
        instruments: [
          {
            reglement_id: null,
            type: "check",
            reference: "CH-12",
            client_name: "Ministère",
            amount: 150,
            payment_date: r.date,
            due_date: "2024-04-30",
            bank: "STB",
            ccb: "0123",
            status: "en_portefeuille",
            origin: "client",
            bank_account_id: null,
          },
        ],
      }),
      cashing: async (id) => {
        await depositInstrumentToBank(id, accountId);
        await markInstrumentCleared(id, "2024-03-12");
      },
      where: "bank",
      creditDate: "2024-03-12",
    },
    {
      // Without a paying party the label holds the bill; without a due date it falls due on the day.
      method: "traite",
      details: () => ({ reference: "TR-3" }),
      booked: (r) => ({
        caisse: [],
        bank: [],
        instruments: [
          {
            reglement_id: null,
            type: "traite",
            reference: "TR-3",
            client_name: "Subvention",
            amount: 150,
            payment_date: r.date,
            due_date: r.date,
            bank: null,
            ccb: null,
            status: "en_portefeuille",
            origin: "client",
            bank_account_id: null,
          },
        ],
      }),
      cashing: (id) => cashInstrumentAtCaisse(id, "2024-03-10"),
      where: "caisse",
      creditDate: "2024-03-10",
    },
  ];

  it.each(cases)("$method", async ({ method, details, booked, cashing, where, creditDate }) => {
    const start = await balances();
    const input = receipt({ payment_method: method, ...details() });
    const id = await createRecette(input);
    expect(await bookings(id)).toEqual(booked(input));
    await expectTreasuryConsistent(db);

    if (cashing) await cashing(await instrumentOf(id));
    const other = where === "caisse" ? "bank" : "caisse";
    expect(await balances()).toEqual({ [where]: start[where] + 150, [other]: start[other] });
    await expectTreasuryConsistent(db);

    await updateRecette({ id, ...details(), date: "2024-03-20", libelle: "Subvention", montant: 120 });
    expect(await balances()).toEqual({ [where]: start[where] + 120, [other]: start[other] });
    const [credit] = where === "caisse" ? (await bookings(id)).caisse : (await bookings(id)).bank;
    expect(credit).toMatchObject({ amount: 120, date: creditDate });
    await expectTreasuryConsistent(db);

    await deleteRecette(id);
    expect(await balances()).toEqual(start);
    expect(await bookings(id)).toEqual({ caisse: [], bank: [], instruments: [] });
    expect(await rows(db, "SELECT id FROM recettes")).toEqual([]);
    await expectTreasuryConsistent(db);
  });

  it("a cheque cashed at the bank, changed from 500 to 450: instrument and credit follow, the credit keeps its date", async () => {
    const id = await createRecette(receipt({ payment_method: "check", montant: 500, reference: "CH-1", bank: "STB", due_date: "2024-04-01" }));
    const instrumentId = await instrumentOf(id);
    await depositInstrumentToBank(instrumentId, accountId);
    await markInstrumentCleared(instrumentId, "2024-03-15");
    await updateRecette({ id, date: "2024-03-02", libelle: "Subvention", montant: 450, reference: "CH-1", bank: "STB", due_date: "2024-04-01" });
    expect(await rows(db, "SELECT amount, status, bank_account_id, payment_date FROM portefeuille_items")).toEqual([
      { amount: 450, status: "encaisse", bank_account_id: accountId, payment_date: "2024-03-02" },
    ]);
    expect(await rows(db, "SELECT amount, date, source FROM bank_account_movements")).toEqual([
      { amount: 450, date: "2024-03-15", source: "instrument_encaisse" },
    ]);
    expect(await getBankAccountBalance(accountId, db)).toBe(1450);
    await expectTreasuryConsistent(db);
  });

  it("a change writes the trimmed fields of its stored method and keeps the others", async () => {
    // A cash receipt keeps the reference typed under another method; a transfer moves to its new account.
    const cash = await createRecette(receipt({ reference: "CH-9", bank: "BNA" }));
    await updateRecette({ id: cash, date: "2024-03-02", libelle: "  Don ", partie_versante: "  ", montant: 10, reference: "X", bank: "Y" });
    expect(await rows(db, "SELECT libelle, partie_versante, montant, reference, bank FROM recettes WHERE id = ?", [cash])).toEqual([
      { libelle: "Don", partie_versante: null, montant: 10, reference: "CH-9", bank: "BNA" },
    ]);

    const transfer = await createRecette(receipt({ payment_method: "transfer", reference: "V1", bank: "BIAT", bank_account_id: accountId }));
    await updateRecette({ id: transfer, date: "2024-03-03", libelle: "Don", montant: 80, reference: " V2 ", bank: "BH", bank_account_id: otherAccountId });
    expect(await rows(db, "SELECT bank_account_id, amount, date, reference FROM bank_account_movements")).toEqual([
      { bank_account_id: otherAccountId, amount: 80, date: "2024-03-03", reference: "V2" },
    ]);
    expect(await getBankAccountBalance(accountId, db)).toBe(1000);

    // A cheque's instrument takes the new holder and details; an emptied due date falls back on the date.
    const cheque = await createRecette(receipt({ payment_method: "check", reference: "C1", bank: "STB", due_date: "2024-05-01" }));
    await updateRecette({ id: cheque, date: "2024-03-04", libelle: " Vente matériel ", partie_versante: " Sté Omega ", montant: 70, reference: " C2 ", bank: "UIB", ccb: " ", due_date: "" });
    expect(await rows(db, "SELECT reference, client_name, due_date, bank, ccb, amount FROM portefeuille_items")).toEqual([
      { reference: "C2", client_name: "Sté Omega", due_date: "2024-03-04", bank: "UIB", ccb: null, amount: 70 },
    ]);
    expect(await rows(db, "SELECT payment_method, due_date FROM recettes WHERE id = ?", [cheque])).toEqual([
      { payment_method: "check", due_date: null },
    ]);
    await expectTreasuryConsistent(db);
  });
});

describe("guards", () => {
  const statuses: [string | null, boolean, boolean][] = [
    // instrument status, can change, can delete
    [null, true, true],
    ["en_portefeuille", true, true],
    ["en_banque", true, true],
    ["encaisse", true, true],
    ["impaye", true, true],
    ["apure", false, false],
    ["perte", false, false],
  ];

  it.each(statuses)("instrument %s", async (status, canEdit, canDelete) => {
    for (const method of ["check", "traite"]) {
      expect(canEditRecette({ payment_method: method, instrument_status: status })).toEqual(
        canEdit ? { canEdit: true } : { canEdit: false, reason: EDIT_REFUSAL },
      );
      expect(canDeleteRecette({ payment_method: method, instrument_status: status })).toEqual(
        canDelete ? { canDelete: true } : { canDelete: false, reason: DELETE_REFUSAL },
      );
    }
    // Money booked directly is never frozen.
    expect(canEditRecette({ payment_method: "cash", instrument_status: status }).canEdit).toBe(true);
    expect(canDeleteRecette({ payment_method: "transfer", instrument_status: status }).canDelete).toBe(true);

    // The service reads the status itself and applies the same answer.
    const id = await createRecette(receipt({ payment_method: "check", reference: "CH-1", bank: "STB", due_date: "2024-04-01" }));
    if (status === null) await db.execute("DELETE FROM portefeuille_items WHERE recette_id = ?", [id]);
    else await db.execute("UPDATE portefeuille_items SET status = ?, bank_account_id = ? WHERE recette_id = ?", [status, accountId, id]);
    const change = () => updateRecette({ id, date: "2024-03-05", libelle: "Autre", montant: 99, reference: "CH-1", bank: "STB" });
    const before = await dumpRows(db);
    if (canEdit) {
      await change();
      expect(await rows(db, "SELECT montant FROM recettes")).toEqual([{ montant: 99 }]);
    } else {
      await expect(change()).rejects.toThrow(EDIT_REFUSAL);
      expect(await dumpRows(db)).toEqual(before);
    }
    if (canDelete) {
      await deleteRecette(id);
      expect(await rows(db, "SELECT id FROM recettes")).toEqual([]);
      expect(await rows(db, "SELECT id FROM portefeuille_items")).toEqual([]);
    } else {
      const kept = await dumpRows(db);
      await expect(deleteRecette(id)).rejects.toThrow(DELETE_REFUSAL);
      expect(await dumpRows(db)).toEqual(kept);
    }
    await expectTreasuryConsistent(db);
  });

  it("refuses a missing receipt and an amount that is not above zero, writing nothing", async () => {
    const id = await createRecette(receipt());
    const before = await dumpRows(db);
    await expect(updateRecette({ id: id + 1, date: "2024-03-01", libelle: "X", montant: 5 })).rejects.toThrow("Recette introuvable.");
    await expect(deleteRecette(id + 1)).rejects.toThrow("Recette introuvable.");
    for (const montant of [0, -2, 0.0004, Number.NaN]) {
      await expect(updateRecette({ id, date: "2024-03-01", libelle: "X", montant }), String(montant)).rejects.toThrow(
        "Le montant doit être strictement supérieur à 0.",
      );
      await expect(createRecette(receipt({ montant })), String(montant)).rejects.toThrow("Le montant doit être strictement supérieur à 0.");
    }
    await expect(createRecette(receipt({ payment_method: "transfer", reference: "V", bank: "B" }))).rejects.toThrow(
      "Le compte bancaire de destination est obligatoire pour un virement.",
    );
    expect(await dumpRows(db)).toEqual(before);
  });
});

describe("the receipts list", () => {
  it("filters by period and label, newest first, with the accounts of the receipt and of its instrument", async () => {
    await db.execute("UPDATE bank_accounts SET bank_name = 'B', account_name = 'A' WHERE id = ?", [accountId]);
    const early = await createRecette(receipt({ date: "2024-02-10", libelle: "Remboursement assurance" }));
    const transfer = await createRecette(
      receipt({ date: "2024-03-05", libelle: "SUBVENTION régionale", payment_method: "transfer", reference: "V", bank: "X", bank_account_id: accountId }),
    );
    const cheque = await createRecette(
      receipt({ date: "2024-03-05", libelle: "Vente 100% occasion", payment_method: "check", reference: "C", bank: "S", due_date: "2024-04-01" }),
    );
    await depositInstrumentToBank(await instrumentOf(cheque), otherAccountId);

    const all = await listedRecettes();
    expect(all.map((r) => r.id)).toEqual([cheque, transfer, early]);
    expect(all[0]).toMatchObject({
      bank_account_name: null,
      instrument_status: "en_banque",
      instrument_bank_account_id: otherAccountId,
      instrument_bank_account_name: "Compte B",
      instrument_bank_name: "BIAT",
    });
    expect(all[1]).toMatchObject({ bank_account_name: "A", bank_account_bank: "B", instrument_status: null, instrument_bank_name: null });

    const ids = async (filters: Parameters<typeof listedRecettes>[0]) => (await listedRecettes(filters)).map((r) => r.id);
    expect(await ids({ dateTo: "2024-02-10" })).toEqual([early]);
    expect(await ids({ dateFrom: "2024-03-05", dateTo: "2024-03-05" })).toEqual([cheque, transfer]);
    expect(await ids({ libelleSearch: "  sub " })).toEqual([transfer]);
    // Typed "%" is the character itself, not a wildcard.
    expect(await ids({ libelleSearch: "0%" })).toEqual([cheque]);
    expect(await ids({ libelleSearch: "%" })).toEqual([cheque]);
    expect(await ids({ libelleSearch: "   " })).toEqual([cheque, transfer, early]);
  });

  it("reads the receipts in list order from the date index, with no sort of the table", async () => {
    const { recording, statements } = recordingSelects();
    await listRecettes({}, recording).rows(0, 100);
    const plan = await db.select<{ detail: string }>(`EXPLAIN QUERY PLAN ${statements[0]}`, [100, 0]);
    const details = plan.map((step) => step.detail);
    expect(details).toContainEqual(expect.stringMatching(/^SCAN r USING (COVERING )?INDEX idx_recettes_date\b/));
    expect(details.filter((detail) => detail.includes("TEMP B-TREE"))).toEqual([]);
  });
});

describe("nothing is half-written", () => {
  const cheque = () => receipt({ payment_method: "check", montant: 500, reference: "CH-1", bank: "STB", due_date: "2024-04-01" });
  const cases: { name: string; table: string; event: "INSERT" | "UPDATE" | "DELETE"; run: () => Promise<unknown> }[] = [
    { name: "cash creation", table: "caisse_movements", event: "INSERT", run: () => createRecette(receipt()) },
    {
      name: "transfer creation",
      table: "bank_account_movements",
      event: "INSERT",
      run: () => createRecette(receipt({ payment_method: "transfer", reference: "V", bank: "B", bank_account_id: accountId })),
    },
    { name: "cheque creation", table: "portefeuille_items", event: "INSERT", run: () => createRecette(cheque()) },
    {
      name: "cash change",
      table: "caisse_movements",
      event: "UPDATE",
      run: async () => {
        const [{ id }] = await rows<{ id: number }>(db, "SELECT id FROM recettes WHERE payment_method = 'cash'");
        return updateRecette({ id, date: "2024-03-09", libelle: "Autre", montant: 99 });
      },
    },
    {
      name: "cashed cheque change",
      table: "bank_account_movements",
      event: "UPDATE",
      run: async () => {
        const [{ id }] = await rows<{ id: number }>(db, "SELECT id FROM recettes WHERE payment_method = 'check'");
        return updateRecette({ id, date: "2024-03-09", libelle: "Autre", montant: 99, reference: "CH-1", bank: "STB" });
      },
    },
    {
      name: "cashed cheque deletion",
      table: "recettes",
      event: "DELETE",
      run: async () => {
        const [{ id }] = await rows<{ id: number }>(db, "SELECT id FROM recettes WHERE payment_method = 'check'");
        return deleteRecette(id);
      },
    },
    {
      name: "cash deletion",
      table: "caisse_movements",
      event: "DELETE",
      run: async () => {
        const [{ id }] = await rows<{ id: number }>(db, "SELECT id FROM recettes WHERE payment_method = 'cash'");
        return deleteRecette(id);
      },
    },
  ];

  it.each(cases)("$name", async ({ table, event, run }) => {
    await createRecette(receipt());
    const chequeId = await createRecette(cheque());
    const instrumentId = await instrumentOf(chequeId);
    await depositInstrumentToBank(instrumentId, accountId);
    await markInstrumentCleared(instrumentId, "2024-03-15");
    await expectNothingWrittenWhenFailing(db, table, event, run);
    await expectTreasuryConsistent(db);
  });
});
