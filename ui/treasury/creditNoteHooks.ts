// Call points into the credit-note services, which own credit notes, their status and their
// refunds. The treasury services call these after changing a payment or an expense that a credit
// note depends on; the credit-note module registers its implementations at start-up.
// Until it does, they do nothing: a refund row still pins its expense through its foreign key,
// so an expense that pays a refund cannot be deleted without them.
import type { Executor } from "../data/database";

export interface CreditNoteHooks {
  // Recomputes used amount and status of a credit note from its counting payments.
  refreshCreditNoteStatus(creditNoteId: number, executor: Executor): Promise<void>;
  // Gives the refunds paid out by an expense its new amount and date; refuses in French when the
  // credit note's limits would be broken.
  updateCreditNoteRefundsForExpense(expenseId: number, amount: number, date: string, executor: Executor): Promise<void>;
  // Deletes the refunds paid out by an expense and lowers their credit notes' refunded amounts.
  removeCreditNoteRefundsForExpense(expenseId: number, executor: Executor): Promise<void>;
}

const noHooks: CreditNoteHooks = {
  refreshCreditNoteStatus: async () => undefined,
  updateCreditNoteRefundsForExpense: async () => undefined,
  removeCreditNoteRefundsForExpense: async () => undefined,
};

let hooks: CreditNoteHooks = noHooks;

export function registerCreditNoteHooks(implementations: Partial<CreditNoteHooks>): void {
  hooks = { ...hooks, ...implementations };
}

export function creditNoteHooks(): CreditNoteHooks {
  return hooks;
}
