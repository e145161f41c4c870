// The catalogue of expense labels that grows with use. Labels compare without regard to the case
// of A to Z (the database's NOCASE collation); labels of system expenses stay out of the listings.
import { compareNames } from "../../data/collation";
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";

export interface ExpenseLabel {
  id: number;
  label: string;
  last_used_at: string;
  is_active: number;
}

// An expense paid on behalf of another subsystem: a salary, a supplier invoice payment or a
// credit-note refund (alias d).
// The refunds' expenses are read once for the whole statement, not looked up again for each expense.
export const SYSTEM_EXPENSE_SQL = `(d.type_depense = 'salaire' OR d.supplier_invoice_id IS NOT NULL
  OR d.id IN (SELECT cnr.depense_id FROM credit_note_refunds cnr))`;

// A manual expense (alias d): a label, and none of the system kinds.
export const MANUAL_EXPENSE_SQL = `(TRIM(COALESCE(d.libelle, '')) != '' AND COALESCE(d.type_depense, '') != 'salaire'
  AND d.supplier_invoice_id IS NULL AND d.id NOT IN (SELECT cnr.depense_id FROM credit_note_refunds cnr WHERE cnr.depense_id IS NOT NULL))`;

// An active catalogue row (alias l) that no system expense carries. The system labels are gathered
// once for the statement: a lookup through the expenses for each catalogue row would cost the
// catalogue's size times the expenses' (a minute at twenty thousand of each).
const LISTED_LABEL_SQL = `COALESCE(l.is_active, 1) = 1 AND TRIM(l.label) COLLATE NOCASE NOT IN (
  SELECT TRIM(d.libelle) FROM depenses d WHERE ${SYSTEM_EXPENSE_SQL} AND TRIM(d.libelle) != '')`;

// Most recently used first, then by label in French order.
export async function listExpenseLabels(executor: Executor = getDatabase()): Promise<ExpenseLabel[]> {
  const rows = await executor.select<ExpenseLabel>(
    `SELECT l.id, l.label, l.last_used_at, COALESCE(l.is_active, 1) AS is_active
     FROM depense_libelles l WHERE ${LISTED_LABEL_SQL}
     ORDER BY l.id`,
  );
  const newer = (a: ExpenseLabel, b: ExpenseLabel) => (a.last_used_at > b.last_used_at ? -1 : a.last_used_at < b.last_used_at ? 1 : 0);
  return rows.sort((a, b) => newer(a, b) || compareNames(a.label, b.label));
}

// The labels offered by the filters: listed catalogue labels and the labels of manual expenses,
// each once whatever the case of A to Z, in French order. A choice stands for every
// spelling of its group (the export matches it the same way) and is shown as the catalogue writes
// it, else in the smallest spelling of its expenses.
export async function listExpenseLabelChoices(executor: Executor = getDatabase()): Promise<string[]> {
  const rows = await executor.select<{ label: string }>(
    `SELECT COALESCE(MIN(CASE WHEN catalogued = 1 THEN label END), MIN(label)) AS label FROM (
       SELECT TRIM(l.label) AS label, 1 AS catalogued FROM depense_libelles l WHERE ${LISTED_LABEL_SQL}
       UNION ALL
       SELECT TRIM(d.libelle) AS label, 0 AS catalogued FROM depenses d WHERE ${MANUAL_EXPENSE_SQL}
     ) WHERE label != ''
     GROUP BY label COLLATE NOCASE`,
  );
  return rows.map((row) => row.label).sort(compareNames);
}

// Adds a label, or refreshes and reactivates the row that already holds it (which keeps its own
// letter case).
export async function touchExpenseLabel(label: string | null | undefined, executor: Executor = getDatabase()): Promise<void> {
  const text = (label ?? "").trim();
  if (!text) return;
  await executor.execute(
    `INSERT INTO depense_libelles (label, last_used_at, is_active) VALUES (?, CURRENT_TIMESTAMP, 1)
     ON CONFLICT(label) DO UPDATE SET last_used_at = CURRENT_TIMESTAMP, is_active = 1`,
    [text],
  );
}

// Renames a label and every expense that carries it, together: a refused rename changes neither.
export async function renameExpenseLabel(id: number, text: string, executor: Executor = getDatabase()): Promise<void> {
  const label = (text ?? "").trim();
  if (!label) throw new Error("Le libellé ne peut pas être vide.");
  await executor.transaction(async (tx) => {
    const [row] = await tx.select<{ label: string }>("SELECT label FROM depense_libelles WHERE id = ?", [id]);
    if (!row) throw new Error("Libellé introuvable.");
    await tx.execute("UPDATE depense_libelles SET label = ?, last_used_at = CURRENT_TIMESTAMP WHERE id = ?", [label, id]);
    await tx.execute("UPDATE depenses SET libelle = ? WHERE TRIM(libelle) = ? COLLATE NOCASE", [label, row.label.trim()]);
  });
}

// Hides a label from the picker; the expenses keep it.
export async function deactivateExpenseLabel(id: number, executor: Executor = getDatabase()): Promise<void> {
  await executor.execute("UPDATE depense_libelles SET is_active = 0 WHERE id = ?", [id]);
}
