// The tax identifier (matricule fiscal) a withholding declaration carries: seven digits and one
// capital letter, read trimmed and upper-cased. The company's own is the declarant's of every
// declaration. The settings keep whatever the user types (the full matricule printed on invoices,
// for one); the declaration takes the seven digits and key letter it begins with and refuses an id
// that begins otherwise, and the settings page says so beside the field in the declaration's words.
const TAX_ID = /^\d{7}[A-Z]$/;

const asText = (value: unknown) => (value === null || value === undefined ? "" : String(value)).trim().toUpperCase();

export function isTaxId(value: unknown): boolean {
  return TAX_ID.test(asText(value));
}

// The full matricule gives its key letter either against the digits ("1234567A/M/A/000") or after
// a slash ("1234567/A/M/000").
const DECLARANT_ID = /^(\d{7})\/?([A-Z])/;

// The declarant's identifier ("1234567A") of the company's stored tax id, or null when the id does
// not begin with seven digits and a key letter.
export function declarantTaxId(value: unknown): string | null {
  const match = DECLARANT_ID.exec(asText(value));
  return match ? `${match[1]}${match[2]}` : null;
}

const TAX_ID_FORM = "format requis : 7 chiffres + 1 lettre majuscule";

export const COMPANY_TAX_ID_REFUSAL = `Matricule fiscal du déclarant invalide (${TAX_ID_FORM}).`;

// The settings field's hint when the company's tax id is typed in another form, or null; none for
// an empty field (a company that declares no withholding needs none, and the declaration says so).
export function companyTaxIdHint(taxId: string): string | null {
  return taxId.trim() === "" || declarantTaxId(taxId) !== null
    ? null
    : `Pour les déclarations de retenue à la source, le matricule fiscal du déclarant doit suivre le ${TAX_ID_FORM} (ex. 1234567A).`;
}
