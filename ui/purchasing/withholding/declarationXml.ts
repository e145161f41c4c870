// The withholding declaration file of one month of one supplier invoice: XML "DeclarationsRS"
// holding the declarant, the filing reference and one certificate. Written byte for byte as the
// tax administration's electronic filing reads it: UTF-8 text of printable ASCII values, LF between
// lines and none after the last, two blanks per level, amounts in millimes, rates with two decimals.
import { declarantTaxId } from "../../data/taxId";
import { normalizeIdentifierType, normalizeResidentFlag, normalizeTaxpayerCategory, EMAIL_PATTERN } from "../services/supplierIdentity";
import {
  computeWithholdingOperation,
  formatDeclarationDate,
  withholdingTotals,
  type GeneratedDeclaration,
  type WithholdingConfig,
  type WithholdingContext,
  type WithholdingMonth,
  type WithholdingOperation,
} from "./withholdingComputation";

const FOLDED: Record<string, string> = {
  é: "e", è: "e", ê: "e", ë: "e", à: "a", â: "a", ä: "a", ù: "u", û: "u", ü: "u", î: "i", ï: "i", ô: "o", ö: "o", ç: "c",
  É: "E", È: "E", Ê: "E", Ë: "E", À: "A", Â: "A", Ä: "A", Ù: "U", Û: "U", Ü: "U", Î: "I", Ï: "I", Ô: "O", Ö: "O", Ç: "C",
  Æ: "AE", æ: "ae",
};
const FOLDABLE = new RegExp(`[${Object.keys(FOLDED).join("")}]`, "g");

// A value as the filing accepts it: accents folded, the characters the filing rejects taken out
// (with the "'OR" / "'AND" sequences it treats as injections), anything outside printable ASCII
// dropped, blanks collapsed and trimmed.
export function sanitizeDeclarationText(value: unknown): string {
  if (value === null || value === undefined) return "";
  return String(value)
    .replace(FOLDABLE, (letter) => FOLDED[letter])
    .replace(/&/g, "")
    .replace(/;/g, "")
    .replace(/\*/g, "")
    .replace(/--/g, "")
    .replace(/'or/gi, "")
    .replace(/'and/gi, "")
    .replace(/[^\x20-\x7e]/g, "")
    .replace(/ +/g, " ")
    .trim();
}

// What a certificate must say of its beneficiary and would lose to the sanitising: a raison sociale,
// or an address the record has, that keeps nothing once folded to printable ASCII (written in Arabic
// letters only, say). A mixed text keeps its Latin part and passes. The reasons, in French, that stop
// the generation and name the record to mend.
export function beneficiaryTextRefusals(supplier: WithholdingContext["fournisseur"]): string[] {
  const name = String(supplier.societe ?? "").trim();
  const mend = "Ouvrez sa fiche dans « Gestion des fournisseurs » et saisissez";
  const refusals: string[] = [];
  if (name === "") {
    refusals.push(`Raison sociale du fournisseur manquante : le certificat ne porterait aucun nom. ${mend} la raison sociale en lettres latines.`);
  } else if (sanitizeDeclarationText(name) === "") {
    refusals.push(
      `Raison sociale du fournisseur « ${name} » sans lettres latines : le certificat ne porterait aucun nom. ${mend} la raison sociale en lettres latines.`,
    );
  }
  const address = String(supplier.address ?? "").trim();
  if (address !== "" && sanitizeDeclarationText(address) === "") {
    refusals.push(
      `Adresse du fournisseur « ${name} » sans lettres latines : le certificat ne porterait aucune adresse. ${mend} l'adresse en lettres latines.`,
    );
  }
  return refusals;
}

export function escapeXml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;").replace(/'/g, "&apos;");
}

// Sanitised, then escaped: the form of every free text in the file.
const textValue = (value: unknown) => escapeXml(sanitizeDeclarationText(value));

const IDENTIFIER_ELEMENTS = { "1": "MatriculeFiscal", "2": "CIN", "3": "Passeport", "4": "CarteSejour", "5": "AutreIdentifiant" } as const;

export function identifierElementName(type: unknown): (typeof IDENTIFIER_ELEMENTS)[keyof typeof IDENTIFIER_ELEMENTS] {
  return IDENTIFIER_ELEMENTS[normalizeIdentifierType(type)];
}

// The stored birth date as "dd/mm/yyyy": "YYYY-MM-DD…" is rewritten, "dd/mm/yyyy" kept; anything
// else (or nothing) gives no date.
export function declarationBirthDate(stored: unknown): string | null {
  const text = stored === null || stored === undefined ? "" : String(stored).trim();
  const iso = /^(\d{4})-(\d{2})-(\d{2})/.exec(text);
  if (iso) return `${iso[3]}/${iso[2]}/${iso[1]}`;
  return /^\d{2}\/\d{2}\/\d{4}$/.test(text) ? text : null;
}

// Whether the supplier's e-mail, trimmed, is one the certificate may carry.
export function isDeclarableEmail(email: unknown): boolean {
  return EMAIL_PATTERN.test(email === null || email === undefined ? "" : String(email).trim());
}

const indent = (level: number) => "  ".repeat(level);
const element = (level: number, name: string, value: string | number) => `${indent(level)}<${name}>${value}</${name}>`;
const rate = (value: number) => value.toFixed(2);

// The identifier type, identifier, birth date, country and category of the beneficiary.
export function buildIdTaxpayerXml(context: WithholdingContext, level = 4): string[] {
  const supplier = context.fournisseur;
  const type = normalizeIdentifierType(supplier.type_identifiant);
  const name = identifierElementName(type);
  const trimmed = String(supplier.identifiant ?? "").trim();
  const lines = [`${indent(level)}<IdTaxpayer>`, `${indent(level + 1)}<${name}>`];
  lines.push(element(level + 2, "TypeIdentifiant", type));
  lines.push(element(level + 2, "Identifiant", textValue(type === "1" ? trimmed.toUpperCase() : trimmed)));
  if (type === "2" || type === "3" || type === "4") {
    const birthDate = declarationBirthDate(supplier.date_naissance);
    if (birthDate) lines.push(element(level + 2, "DateNaissance", birthDate));
  }
  if (type === "3" || type === "4") {
    const country = textValue(supplier.pays_identifiant);
    if (country) lines.push(element(level + 2, "Pays", country));
  }
  lines.push(element(level + 2, "CategorieContribuable", normalizeTaxpayerCategory(supplier.categorie_contribuable, type)));
  lines.push(`${indent(level + 1)}</${name}>`, `${indent(level)}</IdTaxpayer>`);
  return lines;
}

export function buildBeneficiaireXml(context: WithholdingContext, level = 3): string[] {
  const supplier = context.fournisseur;
  const lines = [`${indent(level)}<Beneficiaire>`, ...buildIdTaxpayerXml(context, level + 1)];
  lines.push(element(level + 1, "Resident", normalizeResidentFlag(supplier.is_resident)));
  lines.push(element(level + 1, "NometprenonOuRaisonsociale", textValue(supplier.societe)));
  const address = textValue(supplier.address);
  if (address) lines.push(element(level + 1, "Adresse", address));
  const activity = textValue(supplier.activite);
  if (activity) lines.push(element(level + 1, "Activite", activity));
  const email = isDeclarableEmail(supplier.email) ? textValue(supplier.email) : "";
  const phone = textValue(supplier.portable);
  if (email || phone) {
    lines.push(`${indent(level + 1)}<InfosContact>`);
    if (email) lines.push(element(level + 2, "AdresseMail", email));
    if (phone) lines.push(element(level + 2, "NumTel", phone));
    lines.push(`${indent(level + 1)}</InfosContact>`);
  }
  lines.push(`${indent(level)}</Beneficiaire>`);
  return lines;
}

export function buildOperationXml(operation: WithholdingOperation, config: WithholdingConfig, level = 4): string[] {
  const inner = level + 1;
  const lines = [
    `${indent(level)}<Operation IdTypeOperation="${escapeXml(config.code)}">`,
    element(inner, "AnneeFacturation", operation.anneeFacturation),
    element(inner, "CNPC", config.cnpc),
    element(inner, "P_Charge", config.pCharge),
    element(inner, "MontantHT", operation.montantHT),
    element(inner, "TauxRS", rate(operation.tauxRS)),
    element(inner, "TauxTVA", rate(operation.tauxTVA)),
    element(inner, "MontantTVA", operation.montantTVA),
    element(inner, "MontantTTC", operation.montantTTC),
    element(inner, "MontantRS", operation.montantRS),
  ];
  const tax = operation.taxeAdditionnelle;
  if (tax) lines.push(`${indent(inner)}<TaxeAdditionnelle Code="${tax.code}" Taux="${tax.taux}">${tax.montant}</TaxeAdditionnelle>`);
  lines.push(element(inner, "MontantNetServi", operation.montantNetServi), `${indent(level)}</Operation>`);
  return lines;
}

// The company's tax identifier as the file and its name carry it: its seven digits and key letter,
// else (an id the validation refuses) the id sanitised.
const declarantIdentifier = (context: WithholdingContext) =>
  declarantTaxId(context.declarant.tax_id) ?? sanitizeDeclarationText(context.declarant.tax_id).toUpperCase();

// "<tax id>-<year>-<month>-<filing kind>.xml"; the same month and kind always give the same name.
export function namedDeclarationFile(identifier: string, month: Pick<WithholdingMonth, "annee" | "mois">, acteDepot: 0 | 1): string {
  return `${identifier}-${month.annee}-${month.mois}-${acteDepot}.xml`;
}

// The name of the file written: from the sanitised tax identifier.
export function declarationFileName(context: WithholdingContext, config: Pick<WithholdingConfig, "acteDepot">, month: Pick<WithholdingMonth, "annee" | "mois">): string {
  return namedDeclarationFile(declarantIdentifier(context), month, config.acteDepot);
}

export function buildDeclarationXml(
  context: WithholdingContext,
  config: WithholdingConfig,
  month: WithholdingMonth,
  reference: number,
): GeneratedDeclaration {
  const operations = month.payments.map((payment) => computeWithholdingOperation(payment, config));
  const totals = withholdingTotals(operations);
  const lines = [
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>',
    '<DeclarationsRS VersionSchema="1.0">',
    "  <Declarant>",
    element(2, "TypeIdentifiant", 1),
    element(2, "Identifiant", escapeXml(declarantIdentifier(context))),
    element(2, "CategorieContribuable", String(context.declarant.societe ?? "").trim() ? "PM" : "PP"),
    "  </Declarant>",
    "  <ReferenceDeclaration>",
    element(2, "ActeDepot", config.acteDepot),
    element(2, "AnneeDepot", month.annee),
    element(2, "MoisDepot", month.mois),
    "  </ReferenceDeclaration>",
    "  <AjouterCertificats>",
    "    <Certificat>",
    ...buildBeneficiaireXml(context, 3),
    element(3, "DatePayement", formatDeclarationDate(month.payments[0]?.date)),
    element(3, "Ref_certif_chez_declarant", reference),
    "      <ListeOperations>",
    ...operations.flatMap((operation) => buildOperationXml(operation, config, 4)),
    "      </ListeOperations>",
    "      <TotalPayement>",
    element(4, "TotalMontantHT", totals.totalMontantHT),
    element(4, "TotalMontantTVA", totals.totalMontantTVA),
    element(4, "TotalMontantTTC", totals.totalMontantTTC),
    element(4, "TotalMontantRS", totals.totalMontantRS),
  ];
  if (config.retenueTVA !== "none" && totals.totalTaxeAdditionnelle > 0) {
    lines.push(
      "        <TotalTaxes>",
      `          <TotalTaxeAdditionnelle Code="${config.retenueTVA}" Montant="${totals.totalTaxeAdditionnelle}"/>`,
      "        </TotalTaxes>",
    );
  }
  lines.push(
    element(4, "TotalMontantNetServi", totals.totalMontantNetServi),
    "      </TotalPayement>",
    "    </Certificat>",
    "  </AjouterCertificats>",
    "</DeclarationsRS>",
  );
  return {
    fileName: declarationFileName(context, config, month),
    annee: month.annee,
    mois: month.mois,
    operations,
    totals,
    nbPayments: month.payments.length,
    xml: lines.join("\n"),
  };
}
