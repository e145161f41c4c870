// A client's account: invoices as debits, the money received as credits, in date order with a
// running balance. Each sum of money enters once: the application of an advance to an invoice is
// left out (the advance's own row already credits that money), and a payment or instrument whose
// cheque or bill went unpaid does not count as paid.
import { clientDisplayName, type ClientNameFields } from "../../data/clientName";
import type { Executor } from "../../data/database";
import { parseStoredDate } from "../../data/dates";
import { getDatabase } from "../../data/handles";
import { roundMoney } from "../../data/money";
import { countsForInvoiceSql } from "../../treasury/payments/conditions";

export type StatementEntryType = "facture" | "reglement" | "instrument";

export interface StatementEntry {
  id: number;
  date: string;
  type: StatementEntryType;
  document_number: string;
  debit: number;
  credit: number;
  balance: number;
}

export interface ClientStatement {
  entries: StatementEntry[];
  totalDebit: number;
  totalCredit: number;
  balance: number;
}

export const EMPTY_STATEMENT: ClientStatement = { entries: [], totalDebit: 0, totalCredit: 0, balance: 0 };

// Instrument statuses of a cheque or bill that did not bring its money.
const UNPAID_INSTRUMENT_STATUSES = "('impaye', 'perte')";

const REGLEMENTS_SQL = `
  SELECT r.id, r.date, r.amount FROM reglements r
  WHERE r.client_id = ? AND ${countsForInvoiceSql}
    AND COALESCE(r.payment_method, '') <> 'avance'
    AND NOT EXISTS (SELECT 1 FROM portefeuille_items p
                    WHERE p.reglement_id = r.id AND p.status IN ${UNPAID_INSTRUMENT_STATUSES})
  ORDER BY r.id`;

// Instruments entered for the client without a payment (the opening situation), found by name.
const FREE_INSTRUMENTS_SQL = `
  SELECT id, type, reference, amount, payment_date FROM portefeuille_items
  WHERE reglement_id IS NULL AND recette_id IS NULL AND origin = 'client' AND TRIM(client_name) = ?
    AND status NOT IN ${UNPAID_INSTRUMENT_STATUSES}
  ORDER BY payment_date, id`;

interface StatementClient extends ClientNameFields {
  id?: number | null;
}

export async function loadClientStatement(
  client: StatementClient,
  executor: Executor = getDatabase(),
): Promise<ClientStatement> {
  if (!client.id) return EMPTY_STATEMENT;
  const invoices = await executor.select<{ id: number; document_number: string; date: string; total_amount: number }>(
    "SELECT id, document_number, date, total_amount FROM invoices WHERE client_id = ? ORDER BY id",
    [client.id],
  );
  const reglements = await executor.select<{ id: number; date: string; amount: number }>(REGLEMENTS_SQL, [client.id]);
  const instruments = await executor.select<{
    id: number;
    type: string;
    reference: string | null;
    amount: number;
    payment_date: string;
  }>(FREE_INSTRUMENTS_SQL, [clientDisplayName(client).trim()]);

  // Each line to the millime, as it is shown, so that the balances and totals are those of the lines.
  const unsorted: Omit<StatementEntry, "balance">[] = [
    ...invoices.map((row) => ({
      id: row.id,
      date: row.date,
      type: "facture" as const,
      document_number: row.document_number,
      debit: roundMoney(row.total_amount),
      credit: 0,
    })),
    ...reglements.map((row) => ({
      id: row.id,
      date: row.date,
      type: "reglement" as const,
      document_number: `RGL-${row.id}`,
      debit: 0,
      credit: roundMoney(row.amount),
    })),
    ...instruments.map((row) => ({
      id: row.id,
      date: row.payment_date,
      type: "instrument" as const,
      document_number: `${row.type === "check" ? "Chèque" : "Traite"} ${row.reference || row.id}`.trimEnd(),
      debit: 0,
      credit: roundMoney(row.amount),
    })),
  ];
  return buildStatement(unsorted);
}

function timeOf(date: string): number {
  return parseStoredDate(date)?.getTime() ?? Number.POSITIVE_INFINITY;
}

// Oldest first; on the same date the kinds keep the order in which they were listed (invoices,
// reglements, instruments) and, within a kind, the order they were read, as the sort is stable.
function buildStatement(unsorted: Omit<StatementEntry, "balance">[]): ClientStatement {
  // Each date parsed once, not at every comparison: a big client has thousands of lines.
  const sorted = unsorted
    .map((entry) => ({ entry, time: timeOf(entry.date) }))
    .sort((a, b) => a.time - b.time || 0)
    .map(({ entry }) => entry);
  let running = 0;
  let totalDebit = 0;
  let totalCredit = 0;
  const entries = sorted.map((entry) => {
    running = roundMoney(running + entry.debit - entry.credit);
    totalDebit = roundMoney(totalDebit + entry.debit);
    totalCredit = roundMoney(totalCredit + entry.credit);
    return { ...entry, balance: running };
  });
  return { entries, totalDebit, totalCredit, balance: roundMoney(totalDebit - totalCredit) };
}
