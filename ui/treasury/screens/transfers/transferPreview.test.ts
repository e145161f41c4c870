import { describe, expect, it } from "vitest";
import { computeTransferPreview, transferAccountLabel } from "./transferPreview";

const accounts = [
  { id: 1, account_name: "Courant", bank_name: "BIAT" },
  { id: 2, account_name: "Épargne", bank_name: "STB" },
];
const balances = { caisse: 300, accounts: new Map([[1, 1200]]) };

describe("computeTransferPreview", () => {
  it.each([
    // Hidden until the amount is above zero.
    [{ type: "caisse_to_bank", amount: 0, fromBankId: "", toBankId: 1 }, null],
    [{ type: "caisse_to_bank", amount: 0.0004, fromBankId: "", toBankId: 1 }, null],
    // Not ready without its account, or while the account's balance is not read.
    [{ type: "caisse_to_bank", amount: 500, fromBankId: 1, toBankId: "" }, { ready: false }],
    [{ type: "bank_to_caisse", amount: 500, fromBankId: 2, toBankId: "" }, { ready: false }],
    [{ type: "bank_to_bank", amount: 500, fromBankId: 1, toBankId: "" }, { ready: false }],
    // Balances may go below zero; nothing warns.
    [
      { type: "caisse_to_bank", amount: 500, fromBankId: "", toBankId: 1 },
      { ready: true, sourceLabel: "Caisse", sourceBefore: 300, sourceAfter: -200, destLabel: "Courant (BIAT)", destBefore: 1200, destAfter: 1700 },
    ],
    [
      { type: "bank_to_caisse", amount: 0.1, fromBankId: 1, toBankId: "" },
      { ready: true, sourceLabel: "Courant (BIAT)", sourceBefore: 1200, sourceAfter: 1199.9, destLabel: "Caisse", destBefore: 300, destAfter: 300.1 },
    ],
    // The same account on both sides shows as two.
    [
      { type: "bank_to_bank", amount: 0.2, fromBankId: 1, toBankId: 1 },
      { ready: true, sourceBefore: 1200, sourceAfter: 1199.8, destBefore: 1200, destAfter: 1200.2 },
    ],
  ] as const)("%o", (input, expected) => {
    const preview = computeTransferPreview(input, balances, accounts);
    if (expected === null) expect(preview).toBeNull();
    else expect(preview).toMatchObject(expected);
  });

  it("labels an account by its names, an unknown id by its number, none by a dash", () => {
    expect([transferAccountLabel(2, accounts), transferAccountLabel(9, accounts), transferAccountLabel(null, accounts)]).toEqual([
      "Épargne (STB)",
      "#9",
      "—",
    ]);
  });
});
