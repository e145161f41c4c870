import { beforeEach, describe, expect, it } from "vitest";
import { listedRows } from "../../data/testing/listedRows";
import { getBankAccountBalance, getCaisseBalance } from "../cash/balances";
import {
  db,
  addBankAccount,
  dumpRows,
  expectNothingWrittenWhenFailing,
  expectTreasuryConsistent,
  rows,
  setCaisseStartingBalance,
  withTreasuryHost,
} from "../testing/fixture";
import {
  createTreasuryTransfer,
  deleteTreasuryTransfer,
  listTreasuryTransfers,
  updateTreasuryTransfer,
  type TreasuryTransferInput,
} from "./treasuryTransfers";

let a: number;
let b: number;

withTreasuryHost();
beforeEach(async () => {
  await setCaisseStartingBalance(db, "300");
  a = await addBankAccount(db, "Compte A", 1200);
  b = await addBankAccount(db, "Compte B", 50);
});

const balances = async () => ({ caisse: await getCaisseBalance(db), a: await getBankAccountBalance(a, db), b: await getBankAccountBalance(b, db) });

async function legs(transferId: number) {
  return {
    caisse: await rows(db, "SELECT date, amount, movement_type, source, reference FROM caisse_movements WHERE treasury_transfer_id = ?", [
      transferId,
    ]),
    bank: await rows(
      db,
      "SELECT bank_account_id, date, amount, movement_type, source, reference FROM bank_account_movements WHERE treasury_transfer_id = ? ORDER BY id",
      [transferId],
    ),
  };
}

const transfer = (extra: Partial<TreasuryTransferInput>): TreasuryTransferInput => ({
  type: "caisse_to_bank",
  date: "2024-03-01",
  amount: 800,
  reference: " VERS-1 ",
  ...extra,
});

describe("creation", () => {
  const leg = (movement_type: string, bank_account_id?: number) =>
    bank_account_id === undefined
      ? { date: "2024-03-01", amount: 800, movement_type, source: "treasury_transfer", reference: null }
      : { bank_account_id, date: "2024-03-01", amount: 800, movement_type, source: "treasury_transfer", reference: "VERS-1" };

  it.each([
    {
      // More than the cash box holds: accepted, the cash balance goes below zero. The source account
      // given with it is stored but not booked.
      input: () => transfer({ fromBankId: b, toBankId: a }),
      legs: () => ({ caisse: [leg("debit")], bank: [leg("credit", a)] }),
      change: { caisse: -800, a: 800, b: 0 },
    },
    {
      input: () => transfer({ type: "bank_to_caisse", fromBankId: a }),
      legs: () => ({ caisse: [leg("credit")], bank: [leg("debit", a)] }),
      change: { caisse: 800, a: -800, b: 0 },
    },
    {
      input: () => transfer({ type: "bank_to_bank", fromBankId: a, toBankId: b }),
      legs: () => ({ caisse: [], bank: [leg("debit", a), leg("credit", b)] }),
      change: { caisse: 0, a: -800, b: 800 },
    },
  ])("$change", async ({ input, legs: expected, change }) => {
    const start = await balances();
    const id = await createTreasuryTransfer(input());
    expect(await legs(id)).toEqual(expected());
    expect(await balances()).toEqual({ caisse: start.caisse + change.caisse, a: start.a + change.a, b: start.b + change.b });
    const [row] = await rows(db, "SELECT transfer_type, amount, reference, from_bank_account_id, to_bank_account_id FROM treasury_transfers");
    expect(row).toEqual({
      transfer_type: input().type,
      amount: 800,
      reference: "VERS-1",
      from_bank_account_id: input().fromBankId ?? null,
      to_bank_account_id: input().toBankId ?? null,
    });
    await expectTreasuryConsistent(db);
  });

  it("refuses with the first failing check and writes nothing", async () => {
    const before = await dumpRows(db);
    const refusals: [Partial<TreasuryTransferInput>, string][] = [
      [{ amount: 0, toBankId: undefined }, "Le montant doit être positif."],
      [{ amount: -5 }, "Le montant doit être positif."],
      [{ fromBankId: a }, "Compte bancaire de destination obligatoire."],
      [{ type: "bank_to_caisse", toBankId: a }, "Compte bancaire source obligatoire."],
      [{ type: "bank_to_bank", fromBankId: a }, "Les deux comptes bancaires sont obligatoires."],
      [{ type: "bank_to_bank", toBankId: a }, "Les deux comptes bancaires sont obligatoires."],
      [{ type: "bank_to_bank", fromBankId: a, toBankId: a }, "Les comptes source et destination doivent être différents."],
    ];
    for (const [extra, message] of refusals) {
      await expect(createTreasuryTransfer(transfer(extra)), message).rejects.toThrow(message);
    }
    // A type outside the three is refused by the table.
    await expect(createTreasuryTransfer(transfer({ type: "bank_to_moon" as never, toBankId: a }))).rejects.toThrow(/CHECK constraint/);
    expect(await dumpRows(db)).toEqual(before);
  });
});

describe("change and deletion", () => {
  it("writes both legs afresh: a caisse_to_bank changed into bank_to_bank loses its cash leg", async () => {
    const id = await createTreasuryTransfer(transfer({ toBankId: a }));
    const oldIds = await rows<{ id: number }>(db, "SELECT id FROM bank_account_movements");
    await updateTreasuryTransfer(id, { type: "bank_to_bank", date: "2024-03-04", amount: 250, reference: "", fromBankId: b, toBankId: a });
    expect(await legs(id)).toEqual({
      caisse: [],
      bank: [
        { bank_account_id: b, date: "2024-03-04", amount: 250, movement_type: "debit", source: "treasury_transfer", reference: null },
        { bank_account_id: a, date: "2024-03-04", amount: 250, movement_type: "credit", source: "treasury_transfer", reference: null },
      ],
    });
    const newIds = (await rows<{ id: number }>(db, "SELECT id FROM bank_account_movements")).map((r) => r.id);
    expect(newIds).not.toContain(oldIds[0].id);
    expect(await balances()).toEqual({ caisse: 300, a: 1450, b: -200 });
    await expectTreasuryConsistent(db);
  });

  it("refuses the change of a transfer gone meanwhile once its checks have passed", async () => {
    const id = await createTreasuryTransfer(transfer({ toBankId: a }));
    await deleteTreasuryTransfer(id);
    await expect(updateTreasuryTransfer(id, transfer({ amount: 0 }))).rejects.toThrow("Le montant doit être positif.");
    await expect(updateTreasuryTransfer(id, transfer({ toBankId: a }))).rejects.toThrow("Mouvement introuvable.");
  });

  it("deletes both legs and gives the balances back; a second deletion does nothing", async () => {
    const kept = await createTreasuryTransfer(transfer({ type: "bank_to_caisse", fromBankId: b, amount: 20 }));
    const start = await balances();
    const id = await createTreasuryTransfer(transfer({ type: "bank_to_bank", fromBankId: a, toBankId: b }));
    await deleteTreasuryTransfer(id);
    expect(await balances()).toEqual(start);
    expect(await legs(id)).toEqual({ caisse: [], bank: [] });
    const before = await dumpRows(db);
    await deleteTreasuryTransfer(id);
    expect(await dumpRows(db)).toEqual(before);
    expect((await listedRows(listTreasuryTransfers())).map((t) => t.id)).toEqual([kept]);
    await expectTreasuryConsistent(db);
  });

  it("lists newest first, the later-created first on one date", async () => {
    const first = await createTreasuryTransfer(transfer({ toBankId: a, date: "2024-03-02" }));
    const second = await createTreasuryTransfer(transfer({ toBankId: a, date: "2024-03-02" }));
    const older = await createTreasuryTransfer(transfer({ toBankId: a, date: "2024-02-01" }));
    expect((await listedRows(listTreasuryTransfers())).map((t) => t.id)).toEqual([second, first, older]);
    // The rows holding the widest values, for the columns' widths.
    expect((await listTreasuryTransfers().widest()).length).toBeGreaterThan(0);
  });
});

describe("nothing is half-written", () => {
  it.each([
    { name: "second leg of a creation", table: "bank_account_movements", event: "INSERT" as const, run: () => createTreasuryTransfer(transfer({ toBankId: b })) },
    {
      name: "re-inserted legs of a change, after the old ones were deleted",
      table: "bank_account_movements",
      event: "INSERT" as const,
      run: async () => {
        const [{ id }] = await rows<{ id: number }>(db, "SELECT id FROM treasury_transfers");
        return updateTreasuryTransfer(id, transfer({ type: "bank_to_bank", fromBankId: b, toBankId: a, amount: 10 }));
      },
    },
    {
      name: "the transfer row of a deletion, after its legs",
      table: "treasury_transfers",
      event: "DELETE" as const,
      run: async () => {
        const [{ id }] = await rows<{ id: number }>(db, "SELECT id FROM treasury_transfers");
        return deleteTreasuryTransfer(id);
      },
    },
  ])("$name", async ({ table, event, run }) => {
    await createTreasuryTransfer(transfer({ toBankId: a }));
    await expectNothingWrittenWhenFailing(db, table, event, run);
    await expectTreasuryConsistent(db);
  });
});
