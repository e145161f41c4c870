// The treasury checks catch what they are there to catch.
import { describe, expect, it } from "vitest";
import { createTreasuryTransfer } from "../transfers/treasuryTransfers";
import { db, addBankAccount, withTreasuryHost } from "./fixture";
import { findTreasuryViolations } from "./treasuryInvariants";

withTreasuryHost();

describe("findTreasuryViolations", () => {
  it("reports a transfer whose legs are not exactly its debit and its credit", async () => {
    const account = await addBankAccount(db, "Compte A");
    const other = await addBankAccount(db, "Compte B");
    const id = await createTreasuryTransfer({ type: "caisse_to_bank", date: "2024-03-01", amount: 80, toBankId: account });
    expect(await findTreasuryViolations(db)).toEqual([]);

    const breakages: [string, unknown[]][] = [
      ["DELETE FROM caisse_movements WHERE treasury_transfer_id = ?", [id]],
      ["UPDATE bank_account_movements SET movement_type = 'debit' WHERE treasury_transfer_id = ?", [id]],
      ["UPDATE bank_account_movements SET bank_account_id = ? WHERE treasury_transfer_id = ?", [other, id]],
      ["UPDATE bank_account_movements SET amount = 80.002 WHERE treasury_transfer_id = ?", [id]],
      [
        "INSERT INTO bank_account_movements (bank_account_id, date, amount, movement_type, source, treasury_transfer_id) VALUES (?, '2024-03-01', 80, 'credit', 'treasury_transfer', ?)",
        [account, id],
      ],
    ];
    for (const [sql, params] of breakages) {
      await db.transaction(async (tx) => {
        await tx.execute(sql, params);
        expect(await findTreasuryViolations(tx), sql).toEqual([expect.stringMatching(new RegExp(`^transfer ${id} \\(caisse_to_bank\\) has legs`))]);
        throw new Error("undo");
      }).catch((error: unknown) => {
        if (!(error instanceof Error && error.message === "undo")) throw error;
      });
    }

    // Legs left behind by a transfer that is gone.
    await db.execute("DELETE FROM treasury_transfers WHERE id = ?", [id]);
    expect(await findTreasuryViolations(db)).toEqual([
      expect.stringMatching(/^movement \d+ \(treasury_transfer\) of caisse_movements without its record$/),
      expect.stringMatching(/^movement \d+ \(treasury_transfer\) of bank_account_movements without its record$/),
    ]);
  });
});
