import { describe, expect, it } from "vitest";
import { config, context, payments } from "./testing/contexts";
import { TYPED_NUMBER_REFUSAL } from "../../data/typedNumber";
import { parseRateText, previewWithholdingMonths, rateTextRefusal, validateWithholdingDeclaration } from "./withholdingValidation";

const MISSING_ID =
  "Identifiant fiscal du fournisseur manquant. Ouvrez sa fiche dans « Gestion des fournisseurs » et remplissez l'identification fiscale.";
const BIRTH = "Date de naissance du fournisseur manquante (requise pour CIN, Passeport et Carte de séjour).";
const DECLARANT = "Matricule fiscal du déclarant invalide (format requis : 7 chiffres + 1 lettre majuscule). Configurez-le dans Paramètres.";
const COUNTRY = "Pays du document d'identité manquant (requis pour Passeport et Carte de séjour).";
const ARABIC_NAME = "شركة النور للتجارة";
const UNNAMED =
  `Raison sociale du fournisseur « ${ARABIC_NAME} » sans lettres latines : le certificat ne porterait aucun nom. Ouvrez sa fiche dans « Gestion des fournisseurs » et saisissez la raison sociale en lettres latines.`;
const UNADDRESSED =
  `Adresse du fournisseur « ${ARABIC_NAME} » sans lettres latines : le certificat ne porterait aucune adresse. Ouvrez sa fiche dans « Gestion des fournisseurs » et saisissez l'adresse en lettres latines.`;

describe("validateWithholdingDeclaration", () => {
  it("passes a complete resident declaration without a word", () => {
    expect(validateWithholdingDeclaration(context(), config())).toEqual({ ok: true, errors: [], warnings: [] });
  });

  // Each row: what differs from the complete declaration, and the errors and warnings it gives.
  it.each([
    ["declarant tax id empty", { declarant: { tax_id: "" } }, {}, [DECLARANT], []],
    ["declarant tax id in lower case passes", { declarant: { tax_id: " 1234567a " } }, {}, [], []],
    ["declarant tax id 123456A/M/A/000", { declarant: { tax_id: "123456A/M/A/000" } }, {}, [DECLARANT], []],
    ["declarant tax id 12345678/A/M/000", { declarant: { tax_id: "12345678/A/M/000" } }, {}, [DECLARANT], []],
    ["declarant tax id 1234567", { declarant: { tax_id: "1234567" } }, {}, [DECLARANT], []],
    ["declarant tax id 1234567 A/M/000", { declarant: { tax_id: "1234567 A/M/000" } }, {}, [DECLARANT], []],
    ["declarant tax id 1234567//A/M/000", { declarant: { tax_id: "1234567//A/M/000" } }, {}, [DECLARANT], []],
    ["declarant tax id MF 1234567A", { declarant: { tax_id: "MF 1234567A" } }, {}, [DECLARANT], []],
    ["declarant tax id A1234567/M/000", { declarant: { tax_id: "A1234567/M/000" } }, {}, [DECLARANT], []],
    ["supplier identifier blank", { fournisseur: { identifiant: "  " } }, {}, [MISSING_ID], []],
    ["matricule malformed", { fournisseur: { identifiant: "123456A" } }, {}, ["Matricule fiscal du fournisseur invalide (7 chiffres + 1 lettre majuscule). Corrigez-le dans sa fiche."], []],
    ["CIN of 7 digits, no birth date", { fournisseur: { type_identifiant: "2", identifiant: "1234567" } }, {}, ["CIN du fournisseur invalide (8 chiffres exactement). Corrigez-le dans sa fiche.", BIRTH], []],
    ["CIN with an unreadable birth date", { fournisseur: { type_identifiant: "2", identifiant: "12345678", date_naissance: "7/5/1980" } }, {}, [BIRTH], []],
    ["passport without country", { fournisseur: { type_identifiant: "3", identifiant: "X1", date_naissance: "1980-05-07" } }, {}, [COUNTRY], []],
    ["carte de séjour without anything", { fournisseur: { type_identifiant: "4", identifiant: "" } }, {}, [MISSING_ID, BIRTH, COUNTRY], []],
    ["other identifier", { fournisseur: { type_identifiant: "5" } }, {}, ["Le type d'identifiant « Autre identifiant fiscal » n'est pas encore pris en charge pour la génération RS."], []],
    ["named and addressed in Arabic letters only", { fournisseur: { societe: ` ${ARABIC_NAME} `, address: "شارع الحبيب بورقيبة، تونس" } }, {}, [UNNAMED, UNADDRESSED], []],
    ["raison sociale blank", { fournisseur: { societe: " " } }, {}, [
      "Raison sociale du fournisseur manquante : le certificat ne porterait aucun nom. Ouvrez sa fiche dans « Gestion des fournisseurs » et saisissez la raison sociale en lettres latines.",
    ], []],
    ["mixed name and address keep their Latin part", { fournisseur: { societe: "Ali بن Salah", address: "12 شارع Habib Bourguiba" } }, {}, [], []],
    ["no address, phone, bad e-mail", { fournisseur: { address: " ", portable: null, email: "a@b" } }, {}, [], [
      "Adresse du fournisseur vide — elle sera omise du certificat.",
      "Numéro de téléphone du fournisseur vide — il sera omis du certificat.",
      "Adresse email du fournisseur invalide — elle sera ignorée.",
    ]],
    ["rate -5", {}, { tauxRS: -5 }, ["TauxRS doit être entre 0 et 100."], []],
    ["rate 101", {}, { tauxRS: 101, code: "RS1_000002" }, ["TauxRS doit être entre 0 et 100."], []],
    ["no payment", { payments: [] }, {}, ["Aucun paiement enregistré pour cette facture fournisseur."], []],
    ["an unreadable payment date", { payments: payments([["2024-03-15", 1190], ["15/03/2024", 10]]) }, {}, ["Date de paiement illisible : « 15/03/2024 ». Corrigez la date de ce paiement dans « Dépenses »."], []],
    ["threshold reached in no month", { payments: payments([["2024-03-05", 600], ["2024-04-05", 999.999]]) }, {}, [
      "Seuil 1000 DT TTC non atteint : le cumul mensuel des paiements de la FF reste inférieur au seuil pour tous les mois — l'opération RS7_000001 ne s'applique à aucun mois.",
    ], []],
    ["threshold missed in some months", { payments: payments([["2024-03-05", 600], ["2024-04-05", 1200], ["2024-05-02", 250]], { subtotal: 2050, tva: 0, total: 2050 }) }, {}, [], [
      "Seuil 1000 DT TTC non atteint pour : 2024-03 (cumul 600.000 DT), 2024-05 (cumul 250.000 DT). Ces mois seront ignorés lors de la génération (le seuil s'évalue sur le cumul mensuel, pas par paiement).",
    ]],
    ["treaty and payer options", {}, { cnpc: 1, pCharge: 1 }, [], [
      "Convention fiscale appliquée (CNPC=1). Vérifiez que le TauxRS reflète bien la convention bilatérale applicable.",
      "Retenue prise en charge par le payeur (P_Charge=1). Le montant RS est majoré par grossing-up sur le HT brut reconstitué.",
    ]],
    ["resident supplier, non-resident code", {}, { code: "RS9_000001", tauxRS: 25 }, [], [
      "Cohérence : le fournisseur est résident mais le code RS9_000001 est destiné aux non-résidents. Vérifiez le code ou le statut du fournisseur.",
    ]],
    ["non-resident supplier, resident code", { fournisseur: { is_resident: 0 } }, {}, [], [
      "Cohérence : le fournisseur est non-résident mais le code RS7_000001 est destiné aux résidents. Vérifiez le code ou le statut du fournisseur.",
    ]],
    ["unknown code", {}, { code: "RS7_000009" }, ["Code d'opération RS inconnu : RS7_000009."], []],
  ] as const)("%s", (_name, overrides, settings, errors, warnings) => {
    const result = validateWithholdingDeclaration(context(overrides as Parameters<typeof context>[0]), config(settings));
    expect(result).toEqual({ ok: errors.length === 0, errors, warnings });
  });
});

describe("previewWithholdingMonths", () => {
  it("marks each month against the threshold and names it from the stored tax id", () => {
    const previews = previewWithholdingMonths(
      context({ declarant: { tax_id: "" }, payments: payments([["2024-03-05", 600], ["2024-04-05", 700], ["2024-04-25", 500]]) }),
      config(),
    );
    expect(previews.map((p) => [p.fileName, p.eligible, p.monthSumTTC, p.seuil, p.nbPayments])).toEqual([
      ["XXXXXXXX-2024-03-0.xml", false, 600, 1000, 1],
      ["XXXXXXXX-2024-04-0.xml", true, 1200, 1000, 2],
    ]);
    expect(previews[1].totals.totalMontantTTC).toBe(1200000);
  });
});

describe("parseRateText", () => {
  it.each([
    ["1.50", 1.5, null],
    ["12,5", 12.5, null],
    ["  7,25 ", 7.25, null],
    ["", 0, null],
    ["-5", -5, null],
    ["7,25 %", 0, TYPED_NUMBER_REFUSAL],
    ["1,5,5", 0, TYPED_NUMBER_REFUSAL],
    ["abc", 0, TYPED_NUMBER_REFUSAL],
  ])("%j reads %s", (text, rate, refusal) => {
    expect(parseRateText(text)).toBe(rate);
    expect(rateTextRefusal(text)).toBe(refusal);
  });
});
