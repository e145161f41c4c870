// The tax identifier (matricule fiscal) a withholding declaration carries: seven digits and one
// capital letter, read trimmed and upper-cased. The company's own is the declarant's of every
// declaration, so the settings save and the declaration check it with the same rule and words.
const TAX_ID = /^\d{7}[A-Z]$/;

export function isTaxId(value: unknown): boolean {
  return TAX_ID.test((value === null || value === undefined ? "" : String(value)).trim().toUpperCase());
}

export const COMPANY_TAX_ID_REFUSAL = "Matricule fiscal du déclarant invalide (format requis : 7 chiffres + 1 lettre majuscule).";

// The refusal of the company's tax id at the settings save, or null; an empty one is allowed (a
// company that declares no withholding needs none).
export function companyTaxIdRefusal(taxId: string): string | null {
  return taxId.trim() === "" || isTaxId(taxId) ? null : COMPANY_TAX_ID_REFUSAL;
}
