// Client records: the active list, creation, edit and removal. A client that anything names is only
// deactivated; any other is deleted and the id sequence set back so its id is given out again.
import { sortByNames } from "../../data/collation";
import type { Executor } from "../../data/database";
import type { clients } from "../../data/records";
import { getDatabase, resyncTableSequence } from "../../data/handles";

export type ClientRecord = clients;

// The seven columns the forms edit, as typed.
export interface ClientFields {
  societe: string;
  nom: string;
  identifiant: string;
  ville: string;
  pays: string;
  num_tel: string;
  email: string;
}

export function emptyClientFields(): ClientFields {
  return { societe: "", nom: "", identifiant: "", ville: "", pays: "", num_tel: "", email: "" };
}

// The form values of a stored client; absent columns become empty text.
export function clientFieldsOf(client: Partial<ClientRecord>): ClientFields {
  return {
    societe: client.societe ?? "",
    nom: client.nom ?? "",
    identifiant: client.identifiant ?? "",
    ville: client.ville ?? "",
    pays: client.pays ?? "",
    num_tel: client.num_tel ?? "",
    email: client.email ?? "",
  };
}

// By company name, then manager name, in French order.
export async function listActiveClients(executor: Executor = getDatabase()): Promise<ClientRecord[]> {
  const rows = await executor.select<ClientRecord>("SELECT * FROM clients WHERE is_active = 1 ORDER BY id");
  return sortByNames(rows, (row) => row.societe, (row) => row.nom);
}

// One client by id, active or not; null when no row has that id.
export async function getClient(id: number, executor: Executor = getDatabase()): Promise<ClientRecord | null> {
  const [client] = await executor.select<ClientRecord>("SELECT * FROM clients WHERE id = ?", [id]);
  return client ?? null;
}

// Inserts the client (active by default) and answers its id.
export async function createClient(fields: ClientFields, executor: Executor = getDatabase()): Promise<number> {
  const result = await executor.execute(
    "INSERT INTO clients (societe, nom, ville, pays, num_tel, email, identifiant) VALUES (?, ?, ?, ?, ?, ?, ?)",
    [fields.societe, fields.nom, fields.ville, fields.pays, fields.num_tel, fields.email, fields.identifiant],
  );
  return result.lastInsertId;
}

export async function updateClient(id: number, fields: ClientFields, executor: Executor = getDatabase()): Promise<void> {
  await executor.execute(
    "UPDATE clients SET societe = ?, nom = ?, ville = ?, pays = ?, num_tel = ?, email = ?, identifiant = ? WHERE id = ?",
    [fields.societe, fields.nom, fields.ville, fields.pays, fields.num_tel, fields.email, fields.identifiant, id],
  );
}

// Every row that keeps a client id. The instruments of the opening situation and the return notes
// count too: deleting a client they name would either fail on a foreign key or, for instruments
// (whose client_id has no declared key), hand them to the next client that reuses the freed id.
const CLIENTS_IN_USE_SQL = `
  SELECT client_id FROM invoices WHERE client_id IS NOT NULL
  UNION SELECT client_id FROM quotations WHERE client_id IS NOT NULL
  UNION SELECT client_id FROM delivery_notes WHERE client_id IS NOT NULL
  UNION SELECT client_id FROM sales_orders WHERE client_id IS NOT NULL
  UNION SELECT client_id FROM reglements WHERE client_id IS NOT NULL
  UNION SELECT client_id FROM credit_notes WHERE client_id IS NOT NULL
  UNION SELECT client_id FROM return_notes WHERE client_id IS NOT NULL
  UNION SELECT client_id FROM portefeuille_items WHERE client_id IS NOT NULL`;

export async function listClientIdsInUse(executor: Executor = getDatabase()): Promise<Set<number>> {
  const rows = await executor.select<{ client_id: number }>(CLIENTS_IN_USE_SQL);
  return new Set(rows.map((row) => Number(row.client_id)));
}

export type ClientRemoval = "deactivated" | "deleted";

// Deactivates a client in use, else deletes it and sets the sequence back. The check and the write
// run in one transaction, so a document saved meanwhile cannot be left pointing at a deleted id.
export function removeClient(id: number, executor: Executor = getDatabase()): Promise<ClientRemoval> {
  return executor.transaction(async (tx) => {
    const [used] = await tx.select<{ found: number }>(
      `SELECT 1 AS found FROM (${CLIENTS_IN_USE_SQL}) WHERE client_id = ? LIMIT 1`,
      [id],
    );
    if (used) {
      await tx.execute("UPDATE clients SET is_active = 0 WHERE id = ?", [id]);
      return "deactivated";
    }
    await tx.execute("DELETE FROM clients WHERE id = ?", [id]);
    await resyncTableSequence("clients", tx);
    return "deleted";
  });
}

// The picker's filter: the lower-cased search text within the id, the manager, the company name or
// the telephone. An empty search keeps every client.
interface SearchableClient {
  id?: number | null;
  nom?: string | null;
  societe?: string | null;
  num_tel?: string | null;
}

export function filterClients<T extends SearchableClient>(clients: T[], search: string): T[] {
  const needle = search.toLowerCase();
  if (!needle) return clients;
  return clients.filter((client) =>
    [String(client.id ?? ""), client.nom, client.societe, client.num_tel].some((value) =>
      (value ?? "").toLowerCase().includes(needle),
    ),
  );
}
