// The fixed catalogue of withholding operation types: each code with its category, official
// wording, rate, intended beneficiary and, for the acquisitions family, its monthly threshold (TND,
// all taxes included). The order is the order of the code drop-down. The numbering has gaps of its
// own (no RS3_000002, no RS6_000004, no family 10); no code fills them.

export type WithholdingBeneficiary = "resident" | "non-resident";

export interface WithholdingCode {
  code: string;
  categorie: string;
  designation: string;
  tauxRS: number;
  beneficiaire: WithholdingBeneficiary;
  seuilMinimum?: number;
}

const CAT_1 = "Loyers";
const CAT_2 = "Rémunération des activités non commerciales";
const CAT_3 = "Revenus des capitaux mobiliers";
const CAT_4 = "Cession de valeurs mobilières";
const CAT_5 = "Dividendes";
const CAT_6 = "Cessions FC et immeubles";
const CAT_7 = "Acquisitions des marchandises, matériel équipements et services";
const CAT_8 = "Jetons de présences et tantièmes";
const CAT_9 = "Autres Rémunérations servies à des non-résidents";
const CAT_10 = "Jeux de pari et loterie";

export const withholdingTaxCodes: readonly WithholdingCode[] = Object.freeze([
  { code: "RS1_000001", categorie: CAT_1, tauxRS: 15, beneficiaire: "resident", designation: "Loyers d'hôtels servis aux personnes morales et aux personnes physiques soumises à l'impôt sur le revenu selon le régime réel" },
  { code: "RS1_000002", categorie: CAT_1, tauxRS: 5, beneficiaire: "resident", designation: "Loyers servis à des résidents établis" },
  { code: "RS2_000001", categorie: CAT_2, tauxRS: 5, beneficiaire: "resident", designation: "Honoraires servis aux BNC forfait d'assiette, commissions, courtages, rémunérations des activités non commerciales qu'elle qu'en soit l'appellation servis à des résidents établis" },
  { code: "RS2_000002", categorie: CAT_2, tauxRS: 10, beneficiaire: "resident", designation: "Honoraires servis aux BNC régime réel résidents établis" },
  { code: "RS2_000003", categorie: CAT_2, tauxRS: 10, beneficiaire: "resident", designation: "Rémunérations en contrepartie de la performance" },
  { code: "RS2_000004", categorie: CAT_2, tauxRS: 10, beneficiaire: "resident", designation: "Rémunérations servies aux artistes, aux créateurs soumis à l'impôt sur le revenu selon le régime réel et aux personnes morales au titre de la production, la diffusion et la présentation des oeuvres théâtrales, scénique, musicale, littéraire et plastiques et cinématographique, et au titre des rémunérations servies aux titulaires des droits d'auteur et des droits voisins dans le cadre de la gestion collective des droits de la propriété littéraire et artistique" },
  { code: "RS3_000001", categorie: CAT_3, tauxRS: 20, beneficiaire: "resident", designation: "Revenus de capitaux mobiliers (autres que les dépôts en devise ou en dinars convertible) servis aux résidents soumis à l'impôts (IS ou IRPP)" },
  { code: "RS3_000003", categorie: CAT_3, tauxRS: 30, beneficiaire: "non-resident", designation: "Revenus de capitaux mobiliers (autres que les dépôts en devise ou en dinars convertible) servis aux non-résidents autres que banques" },
  { code: "RS3_000004", categorie: CAT_3, tauxRS: 30, beneficiaire: "non-resident", designation: "Revenus de capitaux mobiliers servis aux banques non établies" },
  { code: "RS3_000005", categorie: CAT_3, tauxRS: 30, beneficiaire: "non-resident", designation: "Revenus de capitaux mobiliers servis aux non établis (autres que les banques) et résidents dans un Etat ou un territoire dont le régime fiscal est privilégié" },
  { code: "RS4_000001", categorie: CAT_4, tauxRS: 25, beneficiaire: "non-resident", designation: "Revenus de valeurs mobilières (cession d'actions, parts sociales et parts des fonds) servis à des personnes morales non résidentes non établies" },
  { code: "RS4_000002", categorie: CAT_4, tauxRS: 25, beneficiaire: "non-resident", designation: "Revenus de valeurs mobilières (cession d'actions, parts sociales et parts des fonds) servis à des personnes physiques non résidentes non établies" },
  { code: "RS5_000001", categorie: CAT_5, tauxRS: 10, beneficiaire: "resident", designation: "Dividendes servies à des personnes physiques résidentes" },
  { code: "RS5_000002", categorie: CAT_5, tauxRS: 10, beneficiaire: "non-resident", designation: "Dividendes servis à des personnes physiques et personnes morales non résidentes" },
  { code: "RS5_000003", categorie: CAT_5, tauxRS: 25, beneficiaire: "non-resident", designation: "Dividendes servis à des personnes physiques et personnes morales résidentes dans un Etat ou un territoire dont le régime fiscal est privilégié" },
  { code: "RS6_000001", categorie: CAT_6, tauxRS: 2.5, beneficiaire: "resident", designation: "Cession de fonds de commerce par les personnes morales et les personnes physiques résidentes" },
  { code: "RS6_000002", categorie: CAT_6, tauxRS: 2.5, beneficiaire: "resident", designation: "Cession d'immeubles et des droits sociaux dans les sociétés immobilières par les personnes morales et les personnes physiques résidentes" },
  { code: "RS6_000003", categorie: CAT_6, tauxRS: 15, beneficiaire: "non-resident", designation: "Cession d'immeubles et des droits sociaux dans les sociétés immobilières par les personnes physiques non résidentes" },
  { code: "RS6_000005", categorie: CAT_6, tauxRS: 15, beneficiaire: "non-resident", designation: "Cession d'immeubles et des droits sociaux dans les sociétés immobilières par les personnes morales non résidentes et non établies en Tunisie" },
  { code: "RS7_000001", categorie: CAT_7, tauxRS: 1.5, beneficiaire: "resident", seuilMinimum: 1000, designation: "Montants >= 1.000 D TTC au titre des acquisitions des marchandises, matériel équipements et de services, auprès des personnes physiques et des personnes morales soumis à l'IS au taux autres que 15% et 10%" },
  { code: "RS7_000002", categorie: CAT_7, tauxRS: 1, beneficiaire: "resident", seuilMinimum: 1000, designation: "Montants >= 1.000 D TTC au titre des acquisitions des marchandises, matériel équipements et de services, auprès des personnes physiques et des personnes morales soumis à l'IS au taux de 15%" },
  { code: "RS7_000003", categorie: CAT_7, tauxRS: 0.5, beneficiaire: "resident", seuilMinimum: 1000, designation: "Montants >= 1.000 D TTC au titre des acquisitions des marchandises, matériel équipements et de services auprès des personnes physiques bénéficiant de la déduction de 2/3 et des personnes morales soumis à l'IS au taux de 10%" },
  { code: "RS7_000004", categorie: CAT_7, tauxRS: 5, beneficiaire: "resident", seuilMinimum: 1000, designation: "Le montant de la commission revenant aux distributeurs agréés des opérateurs de réseaux des télécommunications (personne physique)" },
  { code: "RS7_000005", categorie: CAT_7, tauxRS: 3, beneficiaire: "resident", seuilMinimum: 1000, designation: "Le montant de la commission revenant aux distributeurs agréés des opérateurs de réseaux des télécommunications (personne morale)" },
  { code: "RS8_000001", categorie: CAT_8, tauxRS: 20, beneficiaire: "resident", designation: "Rémunérations et primes servies aux membres des conseils, des directoires et des comités des sociétés anonymes payées aux résidents" },
  { code: "RS8_000002", categorie: CAT_8, tauxRS: 25, beneficiaire: "non-resident", designation: "Rémunérations et primes servies aux membres des conseils, des directoires et des comités des sociétés anonymes payées aux non-résidents" },
  { code: "RS8_000003", categorie: CAT_8, tauxRS: 25, beneficiaire: "non-resident", designation: "Rémunérations et primes servies aux membres des conseils, des directoires et des comités des sociétés anonymes payées aux résidents dans un Etat ou un territoire dont le régime fiscal est privilégié" },
  { code: "RS9_000001", categorie: CAT_9, tauxRS: 25, beneficiaire: "non-resident", designation: "Rémunérations servies à des non-résidents non établis en Tunisie" },
  { code: "RS9_000002", categorie: CAT_9, tauxRS: 15, beneficiaire: "non-resident", designation: "Redevances (Rémunérations servies à des non-résidents non établis en Tunisie)" },
  { code: "RS9_000003", categorie: CAT_9, tauxRS: 25, beneficiaire: "non-resident", designation: "Rémunérations payées aux résidents dans un Etat ou un territoire dont le régime fiscal est privilégié" },
  { code: "RS9_000004", categorie: CAT_9, tauxRS: 5, beneficiaire: "non-resident", designation: "Rémunérations payées aux non-résidents établis en Tunisie pour une période n'excédant pas 6 mois au titre des travaux de construction" },
  { code: "RS9_000005", categorie: CAT_9, tauxRS: 5, beneficiaire: "non-resident", designation: "Rémunérations payées aux non-résidents établis en Tunisie pour une période n'excédant pas 6 mois au titre des opérations de montage" },
  { code: "RS9_000006", categorie: CAT_9, tauxRS: 15, beneficiaire: "non-resident", designation: "Rémunérations payées aux non-résidents établis en Tunisie pour une période n'excédant pas 6 mois au titre des autres services" },
  { code: "RS9_000007", categorie: CAT_9, tauxRS: 25, beneficiaire: "non-resident", designation: "Les rémunérations payées aux non-résidents établis en Tunisie qui ne procèdent pas au dépôt de la déclaration d'existence autre qu'établissement stable d'une personne physique ou morale résidente dans un Etat ou un territoire dont le régime fiscal est privilégié" },
  { code: "RS9_000008", categorie: CAT_9, tauxRS: 25, beneficiaire: "non-resident", designation: "Les rémunérations payées aux non-résidents établis en Tunisie et résidents dans un Etat ou un territoire dont le régime fiscal est privilégié qui ne procèdent pas au dépôt de la déclaration d'existence" },
  { code: "RS11_000001", categorie: CAT_10, tauxRS: 25, beneficiaire: "resident", designation: "Jeux de pari et loterie autres que les paris mutuels sur les courses de chevaux et des concours de pronostics sportifs et les gains en nature des jeux de pari, de hasard et de loterie" },
]);

// The row of exactly that code (case and blanks count), or undefined.
export function findWithholdingCode(code: string): WithholdingCode | undefined {
  return withholdingTaxCodes.find((row) => row.code === code);
}

// The code's monthly threshold in TND TTC, or undefined when it has none or is not in the catalogue.
export function withholdingThreshold(code: string): number | undefined {
  return findWithholdingCode(code)?.seuilMinimum;
}

export interface WithholdingCodeGroup {
  categorie: string;
  items: WithholdingCode[];
}

// The catalogue grouped by category, groups in the order each category first occurs.
export function groupWithholdingCodesByCategory(): WithholdingCodeGroup[] {
  const groups: WithholdingCodeGroup[] = [];
  for (const row of withholdingTaxCodes) {
    const group = groups.find((candidate) => candidate.categorie === row.categorie);
    if (group) group.items.push(row);
    else groups.push({ categorie: row.categorie, items: [row] });
  }
  return groups;
}

// The TVA withholding: none, or a share of each payment's TVA; the code is also the file's `Code`.
export type WithholdingTvaChoice = "none" | "RSTVA25" | "RSTVA100";

export const withholdingTvaChoices: readonly { value: WithholdingTvaChoice; share: number; label: string }[] = Object.freeze([
  { value: "none", share: 0, label: "Aucune" },
  { value: "RSTVA25", share: 25, label: "25% (RSTVA25)" },
  { value: "RSTVA100", share: 100, label: "100% (RSTVA100)" },
]);

// The share of the TVA withheld, in percent (0 for "none").
export function withholdingTvaShare(choice: WithholdingTvaChoice): number {
  return withholdingTvaChoices.find((entry) => entry.value === choice)?.share ?? 0;
}
