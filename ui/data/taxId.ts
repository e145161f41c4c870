// The tax identifier (matricule fiscal) a withholding declaration carries: seven digits and one
// capital letter, read trimmed and upper-cased. The company's own is the declarant's of every
// declaration: the declaration refuses another form, and the settings page, which keeps whatever
// the user types (the full matricule printed on invoices, for one), says so beside the field in
// the declaration's words.
const TAX_ID = /^\d{7}[A-Z]$/;

export function isTaxId(value: unknown): boolean {
  return TAX_ID.test((value === null || value === undefined ? "" : String(value)).trim().toUpperCase());
}

const TAX_ID_FORM = "format requis : 7 chiffres + 1 lettre majuscule";

export const COMPANY_TAX_ID_REFUSAL = `Matricule fiscal du déclarant invalide (${TAX_ID_FORM}).`;

// The settings field's hint when the company's tax id is typed in another form, or null; none for
// an empty field (a company that declares no withholding needs none, and the declaration says so).
export function companyTaxIdHint(taxId: string): string | null {
  return taxId.trim() === "" || isTaxId(taxId)
    ? null
    : `Pour les déclarations de retenue à la source, le matricule fiscal du déclarant doit suivre le ${TAX_ID_FORM} (ex. 1234567A).`;
}
