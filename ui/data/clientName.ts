// How a client is named everywhere: its company name, else its manager's name.
import { containsText, type SqlCondition } from "./listQuery";

export const clientNameLabel = "Nom ou Raison Sociale"; // clients.societe
export const clientManagerLabel = "Gérant"; // clients.nom

export interface ClientNameFields {
  societe?: string | null;
  nom?: string | null;
}

// The same rule in SQL over the clients' columns, each prefixed with `prefix` ("c." for a table of
// alias c, "" in an index). Unlike `clientDisplayName`, nom is not trimmed and a client without
// either name gives "".
export const clientDisplayNameSqlOver = (prefix: string) => `COALESCE(NULLIF(TRIM(${prefix}societe), ''), ${prefix}nom)`;

// For queries where the clients table has the alias c.
export const clientDisplayNameSql = clientDisplayNameSqlOver("c.");

/** The client whose id `idColumn` holds has a display name that contains `text` (as `containsText`
 *  matches it); null for an empty text. Each client is tested once, not each row that names it. */
export function clientNameContains(idColumn: string, text: string): SqlCondition | null {
  const named = containsText([clientDisplayNameSql], text);
  return named && { sql: `${idColumn} IN (SELECT c.id FROM clients c WHERE ${named.sql})`, params: named.params };
}

export function clientDisplayNameOf(societe: string | null | undefined, nom: string | null | undefined): string {
  return (societe ?? "").trim() || (nom ?? "").trim() || "—";
}

export function clientDisplayName(client: ClientNameFields | null | undefined): string {
  return client ? clientDisplayNameOf(client.societe, client.nom) : "—";
}

export function clientManagerName(client: ClientNameFields | null | undefined): string {
  return (client?.nom ?? "").trim() || "—";
}
