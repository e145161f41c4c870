// The party record of a printed document, read from the aliased columns of a header query.
// Rows come back keyed by column name, so every joined column is aliased with a prefix that no
// document table uses: a document's own id, number and dates are never overwritten.
import { storedTextOrNull as storedText, type PrintParty } from "./printDocument";

type Row = Record<string, unknown>;

// Joined columns of the client, for a query where `clients` is aliased `c`.
export const CLIENT_PARTY_COLUMNS =
  "c.id AS party_id, c.societe AS party_societe, c.nom AS party_nom, c.ville AS party_ville, " +
  "c.pays AS party_pays, c.num_tel AS party_num_tel, c.email AS party_email, c.identifiant AS party_identifiant";

// Joined columns of the supplier, for a query where `fournisseurs` is aliased `f`.
export const SUPPLIER_PARTY_COLUMNS =
  "f.id AS party_id, f.societe AS party_societe, f.contact_person AS party_contact_person, " +
  "f.ville AS party_ville, f.pays AS party_pays, f.phone AS party_phone, f.portable AS party_portable, " +
  "f.address AS party_address, f.identifiant AS party_identifiant, f.email AS party_email";

const textOrEmpty = (value: unknown): string => storedText(value) ?? "";

// A client as stored; a null stays null, and there is no address.
export function clientParty(row: Row): PrintParty {
  return {
    id: Number(row.party_id),
    societe: storedText(row.party_societe),
    nom: storedText(row.party_nom),
    ville: storedText(row.party_ville),
    pays: storedText(row.party_pays),
    num_tel: storedText(row.party_num_tel),
    email: storedText(row.party_email),
    identifiant: storedText(row.party_identifiant),
  };
}

// A supplier: its contact person as `nom`, its mobile number before its telephone, nulls as empty text.
export function supplierParty(row: Row): PrintParty {
  const mobile = storedText(row.party_portable);
  return {
    id: Number(row.party_id),
    societe: textOrEmpty(row.party_societe),
    nom: textOrEmpty(row.party_contact_person),
    address: textOrEmpty(row.party_address),
    ville: textOrEmpty(row.party_ville),
    pays: textOrEmpty(row.party_pays),
    num_tel: mobile ?? textOrEmpty(row.party_phone),
    email: textOrEmpty(row.party_email),
    identifiant: textOrEmpty(row.party_identifiant),
  };
}
