// The supplier register: the active suppliers (the list page and every supplier picker), the set of
// suppliers that have invoices, saving the form and removing a supplier.
import { sortByNames } from "../../data/collation";
import type { Executor } from "../../data/database";
import { getDatabase, resyncTableSequence } from "../../data/handles";
import type { fournisseurs } from "../../data/records";
import { supplierStoredValues, toSupplierForm, type SupplierForm } from "./supplierIdentity";

export type SupplierRow = fournisseurs;

/** The active suppliers by raison sociale in French order, as stored (the supplier pickers). */
export async function listActiveSuppliers(db: Executor = getDatabase()): Promise<SupplierRow[]> {
  const rows = await db.select<SupplierRow>("SELECT * FROM fournisseurs WHERE is_active = 1 ORDER BY id", []);
  return sortByNames(rows, (row) => row.societe);
}

/** The active suppliers as the form edits them (the list page). */
export async function listSupplierForms(db: Executor = getDatabase()): Promise<SupplierForm[]> {
  return (await listActiveSuppliers(db)).map((row) => toSupplierForm(row as unknown as Record<string, unknown>));
}

/** Ids of the suppliers that have at least one supplier invoice. */
export async function listInvoicedSupplierIds(db: Executor = getDatabase()): Promise<Set<number>> {
  const rows = await db.select<{ fournisseur_id: number }>(
    "SELECT DISTINCT fournisseur_id FROM supplier_invoices WHERE fournisseur_id IS NOT NULL",
    [],
  );
  return new Set(rows.map((row) => Number(row.fournisseur_id)));
}

const STORED_COLUMNS = [
  "societe",
  "address",
  "portable",
  "email",
  "activite",
  "type_identifiant",
  "identifiant",
  "categorie_contribuable",
  "date_naissance",
  "pays_identifiant",
  "is_resident",
] as const;

/** Writes the eleven columns of the form: an UPDATE by id for an existing supplier, else an INSERT. */
export async function saveSupplier(form: SupplierForm, db: Executor = getDatabase()): Promise<void> {
  const stored = supplierStoredValues(form);
  const values = STORED_COLUMNS.map((column) => stored[column]);
  if (form.id !== undefined) {
    await db.execute(`UPDATE fournisseurs SET ${STORED_COLUMNS.map((c) => `${c} = ?`).join(", ")} WHERE id = ?`, [
      ...values,
      form.id,
    ]);
  } else {
    await db.execute(
      `INSERT INTO fournisseurs (${STORED_COLUMNS.join(", ")}) VALUES (${STORED_COLUMNS.map(() => "?").join(", ")})`,
      values,
    );
  }
}

export type SupplierRemoval = "deactivated" | "deleted";

/**
 * Deactivates a supplier that has invoices (in the set the page read with the list, or found now),
 * else deletes it and sets the id counter back to the highest remaining id. The check, the delete
 * and the resync run in one transaction: an invoice saved meanwhile cannot lose its supplier, and a
 * failed resync does not leave the counter past a deleted row.
 */
export function removeSupplier(id: number, invoiced: boolean, db: Executor = getDatabase()): Promise<SupplierRemoval> {
  return db.transaction(async (tx) => {
    const [found] = invoiced
      ? [{ found: 1 }]
      : await tx.select<{ found: number }>("SELECT 1 AS found FROM supplier_invoices WHERE fournisseur_id = ? LIMIT 1", [id]);
    if (found) {
      await tx.execute("UPDATE fournisseurs SET is_active = 0 WHERE id = ?", [id]);
      return "deactivated";
    }
    await tx.execute("DELETE FROM fournisseurs WHERE id = ?", [id]);
    await resyncTableSequence("fournisseurs", tx);
    return "deleted";
  });
}
