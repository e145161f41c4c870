// Advance allocations: the table in its current shape, the copy of an older shape, the payment
// rows that apply each allocation to its invoice, and the applied total of every advance.
import { clientDisplayNameOf } from "../clientName";
import type { Executor } from "../database";
import { toLocalIsoDate } from "../dates";
import { normalizeDocumentNumber } from "../documentNumbers";
import { roundMoney, roundMoneySql } from "../money";
import { createTableSql } from "../schema/table";
import { avanceAllocations } from "../schema/treasury";
import { columnNames, tableExists } from "./step";

const REQUIRED_COLUMNS = [
  "avance_reglement_id",
  "application_reglement_id",
  "invoice_id",
  "client_id",
  "amount",
  "date",
  "created_at",
];

// The table in its current shape: created, or an older one rebuilt.
export async function ensureAvanceAllocationsTable(db: Executor): Promise<void> {
  if (!(await tableExists(db, "avance_allocations"))) {
    await db.execute(createTableSql(avanceAllocations));
  } else {
    const old = new Set(await columnNames(db, "avance_allocations"));
    if (REQUIRED_COLUMNS.some((c) => !old.has(c))) await copyLegacyAllocations(db, old);
  }
}

// Rounded as the page rounds the sum (SQLite's ROUND(x, 3) gives 1.001 for an allocation of 1.0005,
// which the page shows 1.000).
const APPLIED_AMOUNT = `COALESCE((SELECT ${roundMoneySql("SUM(a.amount)")} FROM avance_allocations a WHERE a.avance_reglement_id = reglements.id), 0)`;

// Allocations without their application payment, or an advance whose applied amount is not the sum
// of its allocations.
export const ADVANCES_TO_REFRESH = {
  sql: `EXISTS (SELECT 1 FROM avance_allocations WHERE application_reglement_id IS NULL)
    OR EXISTS (SELECT 1 FROM reglements WHERE type = 'avance' AND amount_applied IS NOT ${APPLIED_AMOUNT})`,
};

// Every allocation gets its application payment, and every advance its applied amount.
export async function refreshAdvanceApplications(db: Executor): Promise<void> {
  await backfillAdvanceApplications(db);
  await db.execute(`UPDATE reglements SET amount_applied = ${APPLIED_AMOUNT} WHERE type = 'avance'`);
}

// Renames the old table aside, creates the new one and copies the old rows into it, all in one
// transaction. Foreign keys stay on, so rows whose advance, invoice or client no longer exists are
// left out (their insert would fail at every start), and an application payment that no longer
// exists is cleared so that the backfill gives the allocation a new one.
async function copyLegacyAllocations(db: Executor, old: ReadonlySet<string>): Promise<void> {
  const legacy = (column: string, otherwise = "NULL") => (old.has(column) ? `l.${column}` : otherwise);
  const application = legacy("application_reglement_id");
  const invoiceOfApplication = `(SELECT r.invoice_id FROM reglements r WHERE r.id = ${application})`;
  const dateOfApplication = `COALESCE((SELECT r.date FROM reglements r WHERE r.id = ${application}), '')`;
  await db.transaction(async (tx) => {
    await tx.execute("ALTER TABLE avance_allocations RENAME TO avance_allocations_legacy");
    await tx.execute(createTableSql(avanceAllocations, { ifNotExists: false }));
    await tx.execute(
      `INSERT INTO avance_allocations
         (avance_reglement_id, application_reglement_id, invoice_id, client_id, amount, date, created_by, created_at)
       SELECT avance_reglement_id,
              CASE WHEN application_reglement_id IN (SELECT id FROM reglements) THEN application_reglement_id END,
              invoice_id, client_id, amount, date, created_by, CURRENT_TIMESTAMP
       FROM (
         SELECT d.*, COALESCE(d.old_client_id, (SELECT i.client_id FROM invoices i WHERE i.id = d.invoice_id)) AS client_id
         FROM (
           SELECT l.id AS legacy_id,
                  l.avance_reglement_id AS avance_reglement_id,
                  ${application} AS application_reglement_id,
                  COALESCE(${legacy("invoice_id")}, ${invoiceOfApplication}) AS invoice_id,
                  ${legacy("client_id")} AS old_client_id,
                  l.amount AS amount,
                  ${old.has("date") ? "COALESCE(l.date, '')" : dateOfApplication} AS date,
                  ${legacy("created_by")} AS created_by
           FROM avance_allocations_legacy l
         ) d
       )
       WHERE invoice_id IN (SELECT id FROM invoices)
         AND client_id IN (SELECT id FROM clients)
         AND avance_reglement_id IN (SELECT id FROM reglements)
       ORDER BY legacy_id`,
    );
    await tx.execute("DROP TABLE avance_allocations_legacy");
  });
}

interface PendingAllocation {
  id: number;
  invoice_id: number;
  client_id: number;
  amount: number | null;
  date: string | null;
}

interface AllocationGroup {
  invoiceId: number;
  clientId: number;
  amount: number;
  date: string;
  ids: number[];
}

// Gives every allocation without one an application payment: one reglements row per invoice,
// for the sum of its allocations. In one transaction, so that a payment row is never written
// without its allocations pointing to it (a repeated start would write a second one).
export async function backfillAdvanceApplications(db: Executor): Promise<void> {
  const pending = await db.select<PendingAllocation>(
    "SELECT id, invoice_id, client_id, amount, date FROM avance_allocations WHERE application_reglement_id IS NULL ORDER BY id",
  );
  if (pending.length === 0) return;

  const groups = new Map<number, AllocationGroup>();
  for (const row of pending) {
    let group = groups.get(row.invoice_id);
    if (!group) {
      group = { invoiceId: row.invoice_id, clientId: row.client_id, amount: 0, date: "", ids: [] };
      groups.set(row.invoice_id, group);
    }
    group.amount = roundMoney(group.amount + (Number(row.amount) || 0));
    if (!group.date && row.date) group.date = row.date;
    group.ids.push(row.id);
  }

  await db.transaction(async (tx) => {
    for (const group of groups.values()) {
      const [invoice] = await tx.select<{ document_number: string | null }>(
        "SELECT document_number FROM invoices WHERE id = ?",
        [group.invoiceId],
      );
      const [client] = await tx.select<{ societe: string | null; nom: string | null }>(
        "SELECT societe, nom FROM clients WHERE id = ?",
        [group.clientId],
      );
      const { lastInsertId } = await tx.execute(
        `INSERT INTO reglements
           (client_id, invoice_id, type, amount, date, payment_method, destination, client_name_snapshot, invoice_suffix, notes)
         VALUES (?, ?, 'reglement_facture', ?, ?, 'avance', NULL, ?, ?, ?)`,
        [
          group.clientId,
          group.invoiceId,
          group.amount,
          group.date || toLocalIsoDate(),
          clientDisplayNameOf(client?.societe, client?.nom),
          invoice ? normalizeDocumentNumber(invoice.document_number) : null,
          "Application avance client",
        ],
      );
      for (const id of group.ids) {
        await tx.execute("UPDATE avance_allocations SET application_reglement_id = ? WHERE id = ?", [lastInsertId, id]);
      }
    }
  });
}
