// The checks that decide whether an invoice's withholding may be declared with the chosen settings,
// and the month-by-month preview the dialog shows. Pure.
import { COMPANY_TAX_ID_REFUSAL, declarantTaxId, isTaxId } from "../../data/taxId";
import { readTypedNumber, typedNumberRefusal } from "../../data/typedNumber";
import { normalizeIdentifierType, normalizeResidentFlag } from "../services/supplierIdentity";
import { beneficiaryTextRefusals, declarationBirthDate, isDeclarableEmail, namedDeclarationFile } from "./declarationXml";
import { unreadableDateMessage } from "./generateDeclarations";
import { findWithholdingCode, withholdingThreshold } from "./withholdingCodes";
import {
  computeWithholdingOperation,
  groupPaymentsByMonth,
  meetsThreshold,
  sumPaymentsTtc,
  sumPaymentsTtcMillimes,
  unreadablePaymentDates,
  withholdingTotals,
  type GeneratedDeclaration,
  type WithholdingConfig,
  type WithholdingContext,
} from "./withholdingComputation";

export interface WithholdingValidation {
  ok: boolean;
  errors: string[];
  warnings: string[];
}

const textOf = (value: unknown) => (value === null || value === undefined ? "" : String(value)).trim();

export function validateWithholdingDeclaration(context: WithholdingContext, config: WithholdingConfig): WithholdingValidation {
  const errors: string[] = [];
  const warnings: string[] = [];
  const supplier = context.fournisseur;

  if (declarantTaxId(context.declarant.tax_id) === null) errors.push(`${COMPANY_TAX_ID_REFUSAL} Configurez-le dans Paramètres.`);
  const type = normalizeIdentifierType(supplier.type_identifiant);
  const identifier = textOf(supplier.identifiant);
  if (!identifier) {
    errors.push(
      "Identifiant fiscal du fournisseur manquant. Ouvrez sa fiche dans « Gestion des fournisseurs » et remplissez l'identification fiscale.",
    );
  } else if (type === "1" && !isTaxId(identifier)) {
    errors.push("Matricule fiscal du fournisseur invalide (7 chiffres + 1 lettre majuscule). Corrigez-le dans sa fiche.");
  } else if (type === "2" && !/^\d{8}$/.test(identifier)) {
    errors.push("CIN du fournisseur invalide (8 chiffres exactement). Corrigez-le dans sa fiche.");
  }
  if ((type === "2" || type === "3" || type === "4") && declarationBirthDate(supplier.date_naissance) === null) {
    errors.push("Date de naissance du fournisseur manquante (requise pour CIN, Passeport et Carte de séjour).");
  }
  if ((type === "3" || type === "4") && !textOf(supplier.pays_identifiant)) {
    errors.push("Pays du document d'identité manquant (requis pour Passeport et Carte de séjour).");
  }
  if (type === "5") {
    errors.push("Le type d'identifiant « Autre identifiant fiscal » n'est pas encore pris en charge pour la génération RS.");
  }
  errors.push(...beneficiaryTextRefusals(supplier));
  if (!textOf(supplier.address)) warnings.push("Adresse du fournisseur vide — elle sera omise du certificat.");
  if (!textOf(supplier.portable)) warnings.push("Numéro de téléphone du fournisseur vide — il sera omis du certificat.");
  if (textOf(supplier.email) && !isDeclarableEmail(supplier.email)) {
    warnings.push("Adresse email du fournisseur invalide — elle sera ignorée.");
  }
  if (!(config.tauxRS >= 0 && config.tauxRS <= 100)) errors.push("TauxRS doit être entre 0 et 100.");
  if (context.payments.length === 0) errors.push("Aucun paiement enregistré pour cette facture fournisseur.");
  for (const date of unreadablePaymentDates(context.payments)) errors.push(unreadableDateMessage(date));

  const threshold = withholdingThreshold(config.code);
  const months = groupPaymentsByMonth(context.payments);
  if (threshold !== undefined && threshold > 0 && months.length > 0) {
    const below = months.filter((month) => !meetsThreshold(config.code, month.payments));
    if (below.length === months.length) {
      errors.push(
        `Seuil ${threshold} DT TTC non atteint : le cumul mensuel des paiements de la FF reste inférieur au seuil pour tous les mois — l'opération ${config.code} ne s'applique à aucun mois.`,
      );
    } else if (below.length > 0) {
      const list = below
        .map((month) => `${month.annee}-${month.mois} (cumul ${(sumPaymentsTtcMillimes(month.payments) / 1000).toFixed(3)} DT)`)
        .join(", ");
      warnings.push(
        `Seuil ${threshold} DT TTC non atteint pour : ${list}. Ces mois seront ignorés lors de la génération (le seuil s'évalue sur le cumul mensuel, pas par paiement).`,
      );
    }
  }
  if (config.cnpc === 1) {
    warnings.push("Convention fiscale appliquée (CNPC=1). Vérifiez que le TauxRS reflète bien la convention bilatérale applicable.");
  }
  if (config.pCharge === 1) {
    warnings.push("Retenue prise en charge par le payeur (P_Charge=1). Le montant RS est majoré par grossing-up sur le HT brut reconstitué.");
  }
  const code = findWithholdingCode(config.code);
  if (code) {
    const resident = normalizeResidentFlag(supplier.is_resident) === 1;
    if (resident !== (code.beneficiaire === "resident")) {
      warnings.push(
        `Cohérence : le fournisseur est ${resident ? "résident" : "non-résident"} mais le code ${config.code} est destiné aux ${
          code.beneficiaire === "resident" ? "résidents" : "non-résidents"
        }. Vérifiez le code ou le statut du fournisseur.`,
      );
    }
  } else {
    errors.push(`Code d'opération RS inconnu : ${config.code}.`);
  }
  return { ok: errors.length === 0, errors, warnings };
}

// A declaration as it would be generated, without its text, and whether the month is declared.
export interface WithholdingMonthPreview extends Omit<GeneratedDeclaration, "xml"> {
  eligible: boolean;
  monthSumTTC: number; // TND
  seuil?: number;
}

// One preview per month of payment, in month order; the file name from the declarant's identifier,
// else (an id the validation refuses) from the id as stored.
export function previewWithholdingMonths(context: WithholdingContext, config: WithholdingConfig): WithholdingMonthPreview[] {
  const seuil = withholdingThreshold(config.code);
  const identifier = declarantTaxId(context.declarant.tax_id) ?? (String(context.declarant.tax_id ?? "").toUpperCase() || "XXXXXXXX");
  return groupPaymentsByMonth(context.payments).map((month) => {
    const operations = month.payments.map((payment) => computeWithholdingOperation(payment, config));
    const preview: WithholdingMonthPreview = {
      fileName: namedDeclarationFile(identifier, month, config.acteDepot),
      annee: month.annee,
      mois: month.mois,
      operations,
      totals: withholdingTotals(operations),
      nbPayments: month.payments.length,
      eligible: meetsThreshold(config.code, month.payments),
      monthSumTTC: sumPaymentsTtc(month.payments),
    };
    if (seuil !== undefined) preview.seuil = seuil;
    return preview;
  });
}

// The rate typed in the dialog by the typed-number rule ("12,5" is 12.5), negatives read for the
// range check to refuse; empty or refused reads 0. A refused text is said at its field and stops
// the generation (`rateTextRefusal`), never read as a number near it.
const RATE = { negative: true };
export function parseRateText(text: string): number {
  return readTypedNumber(text, RATE) ?? 0;
}

export function rateTextRefusal(text: string): string | null {
  return typedNumberRefusal(text, RATE);
}
