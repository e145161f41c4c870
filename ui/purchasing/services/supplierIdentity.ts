// A supplier's fiscal identity: the identifier types, the normalising rules every reader of a
// stored supplier applies (the supplier form and the withholding declaration alike), and the
// checks run before a supplier is saved.
import { isTaxId } from "../../data/taxId";

export type SupplierIdentifierType = "1" | "2" | "3" | "4" | "5";
export type TaxpayerCategory = "PP" | "PM";

export interface SupplierIdentifierTypeInfo {
  code: SupplierIdentifierType;
  label: string;
  shortLabel: string;
  identLabel: string;
  placeholder: string;
  needsDateNaissance: boolean;
  needsPaysIdentifiant: boolean;
  allowsPM: boolean;
  supported: boolean;
}

export const supplierIdentifierTypes: Record<SupplierIdentifierType, SupplierIdentifierTypeInfo> = {
  "1": {
    code: "1",
    label: "Matricule Fiscal",
    shortLabel: "MF",
    identLabel: "Matricule fiscal (7 chiffres + 1 lettre)",
    placeholder: "1234567A",
    needsDateNaissance: false,
    needsPaysIdentifiant: false,
    allowsPM: true,
    supported: true,
  },
  "2": {
    code: "2",
    label: "CIN",
    shortLabel: "CIN",
    identLabel: "N° CIN (8 chiffres)",
    placeholder: "12345678",
    needsDateNaissance: true,
    needsPaysIdentifiant: false,
    allowsPM: false,
    supported: true,
  },
  "3": {
    code: "3",
    label: "Passeport",
    shortLabel: "Passeport",
    identLabel: "N° passeport",
    placeholder: "Numéro de passeport",
    needsDateNaissance: true,
    needsPaysIdentifiant: true,
    allowsPM: false,
    supported: true,
  },
  "4": {
    code: "4",
    label: "Carte de séjour",
    shortLabel: "Carte séjour",
    identLabel: "N° carte de séjour",
    placeholder: "Numéro de carte de séjour",
    needsDateNaissance: true,
    needsPaysIdentifiant: true,
    allowsPM: false,
    supported: true,
  },
  "5": {
    code: "5",
    label: "Autre identifiant fiscal",
    shortLabel: "Autre",
    identLabel: "Identifiant fiscal",
    placeholder: "Autre identifiant",
    needsDateNaissance: false,
    needsPaysIdentifiant: false,
    allowsPM: true,
    supported: false,
  },
};

/** The codes in the order the select offers them. */
export const supplierIdentifierTypeCodes: SupplierIdentifierType[] = ["1", "2", "3", "4", "5"];

export function normalizeIdentifierType(value: unknown): SupplierIdentifierType {
  const text = value === null || value === undefined ? "" : String(value).trim();
  return text === "2" || text === "3" || text === "4" || text === "5" ? text : "1";
}

export function normalizeTaxpayerCategory(stored: unknown, type: unknown): TaxpayerCategory {
  const code = normalizeIdentifierType(type);
  if (code === "2" || code === "3" || code === "4") return "PP";
  const text = stored === null || stored === undefined ? "" : String(stored).trim().toUpperCase();
  return text === "PM" ? "PM" : "PP";
}

export function normalizeResidentFlag(value: unknown): 0 | 1 {
  return value === 0 || value === "0" || value === false ? 0 : 1;
}

export interface SupplierForm {
  id?: number;
  societe: string;
  address: string;
  portable: string;
  email: string;
  type_identifiant: SupplierIdentifierType;
  identifiant: string;
  categorie_contribuable: TaxpayerCategory;
  date_naissance: string;
  pays_identifiant: string;
  is_resident: 0 | 1;
  activite: string;
}

function textOf(value: unknown): string {
  return value === null || value === undefined ? "" : String(value);
}

/** A stored supplier row as the form edits it; an empty row gives the new-supplier form. */
export function toSupplierForm(row: Record<string, unknown> = {}): SupplierForm {
  const type = normalizeIdentifierType(row.type_identifiant);
  const form: SupplierForm = {
    societe: textOf(row.societe),
    address: textOf(row.address),
    portable: textOf(row.portable),
    email: textOf(row.email),
    type_identifiant: type,
    identifiant: textOf(row.identifiant),
    categorie_contribuable: normalizeTaxpayerCategory(row.categorie_contribuable, type),
    date_naissance: textOf(row.date_naissance),
    pays_identifiant: textOf(row.pays_identifiant),
    is_resident: normalizeResidentFlag(row.is_resident),
    activite: textOf(row.activite),
  };
  if (typeof row.id === "number") form.id = row.id;
  return form;
}

/** The form after the identifier type changed: what the new type does not take is cleared. */
export function withIdentifierType(form: SupplierForm, value: unknown): SupplierForm {
  const type = normalizeIdentifierType(value);
  const info = supplierIdentifierTypes[type];
  return {
    ...form,
    type_identifiant: type,
    categorie_contribuable: info.allowsPM ? (form.categorie_contribuable ?? "PP") : "PP",
    date_naissance: info.needsDateNaissance ? form.date_naissance : "",
    pays_identifiant: info.needsPaysIdentifiant ? form.pays_identifiant : "",
  };
}

// A plausible e-mail address; the withholding certificate carries only one that matches.
export const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** The first failing check's message, or null when the form may be saved. */
export function validateSupplierForm(form: SupplierForm): string | null {
  const type = normalizeIdentifierType(form.type_identifiant);
  const info = supplierIdentifierTypes[type];
  if (!info.supported) return `Type d'identifiant « ${info.label} » pas encore pris en charge pour la génération RS.`;
  if (!form.societe.trim()) return "Le champ « Raison sociale » est obligatoire.";
  if (!form.address.trim()) return "Le champ « Adresse » est obligatoire.";
  if (!form.portable.trim()) return "Le champ « Num. téléphone » est obligatoire.";
  const email = form.email.trim();
  if (email && !EMAIL_PATTERN.test(email)) return "Email invalide.";
  const identifier = form.identifiant.trim();
  if (!identifier) return "Le champ « Identifiant fiscal » est obligatoire.";
  if (type === "1" && !isTaxId(identifier)) {
    return "Matricule fiscal invalide : format attendu 7 chiffres + 1 lettre majuscule (ex. 1234567A).";
  }
  if (type === "2" && !/^\d{8}$/.test(identifier)) return "CIN invalide : 8 chiffres exactement.";
  if (info.needsDateNaissance && !form.date_naissance.trim()) {
    return "La date de naissance est obligatoire pour ce type d'identifiant.";
  }
  if (info.needsPaysIdentifiant && !form.pays_identifiant.trim()) {
    return "Le pays est obligatoire pour ce type d'identifiant.";
  }
  return null;
}

/** The eleven columns a save writes, each as the rules store it. */
export function supplierStoredValues(form: SupplierForm) {
  const type = normalizeIdentifierType(form.type_identifiant);
  const info = supplierIdentifierTypes[type];
  const identifier = form.identifiant.trim();
  return {
    societe: form.societe.trim(),
    address: form.address.trim(),
    portable: form.portable.trim(),
    email: form.email.trim(),
    activite: form.activite.trim(),
    type_identifiant: type,
    identifiant: type === "1" ? identifier.toUpperCase() : identifier,
    categorie_contribuable: normalizeTaxpayerCategory(form.categorie_contribuable, type),
    date_naissance: info.needsDateNaissance ? form.date_naissance.trim() : "",
    pays_identifiant: info.needsPaysIdentifiant ? form.pays_identifiant.trim() : "",
    is_resident: normalizeResidentFlag(form.is_resident),
  };
}
