import { describe, expect, it } from "vitest";
import { buildDeclarationXml, buildIdTaxpayerXml, declarationBirthDate, declarationFileName, escapeXml, sanitizeDeclarationText } from "./declarationXml";
import { config, context, payments } from "./testing/contexts";
import { groupPaymentsByMonth } from "./withholdingComputation";
import { previewWithholdingMonths, validateWithholdingDeclaration } from "./withholdingValidation";

const written = (value: unknown) => escapeXml(sanitizeDeclarationText(value));

describe("sanitizing and escaping", () => {
  it.each([
    ["Ets Mécanique & Fils; S.A.R.L.", "Ets Mecanique Fils S.A.R.L."],
    ["Hôtel Ibn Khaldoun", "Hotel Ibn Khaldoun"],
    ["l'Orange", "lange"],
    ["l'Andalouse", "lalouse"],
    ["d'ORAN", "dAN"],
    ["Rue d'Alger", "Rue d&apos;Alger"],
    ["A<B>C", "A&lt;B&gt;C"],
    ["---x--y", "-xy"],
    ["Rue 1\nTunis", "Rue 1Tunis"],
    ["Œuvre ñ", "uvre"],
    ["   ", ""],
    ['Æsop "Ça" * Ü', "AEsop &quot;Ca&quot; U"],
    [null, ""],
    [42, "42"],
  ])("%j is written %j", (stored, expected) => {
    expect(written(stored)).toBe(expected);
  });
});

describe("beneficiary identity", () => {
  it.each([
    ["1980-05-07", "07/05/1980"],
    ["07/05/1980", "07/05/1980"],
    [" 1980-05-07 ", "07/05/1980"],
    ["7/5/1980", null],
    ["", null],
    [null, null],
  ])("birth date %j gives %j", (stored, expected) => {
    expect(declarationBirthDate(stored)).toBe(expected);
  });

  it.each([
    [{ type_identifiant: "1", identifiant: " 1234567a " }, ["MatriculeFiscal", "<Identifiant>1234567A</Identifiant>", "<CategorieContribuable>PM</CategorieContribuable>"]],
    [{ type_identifiant: "", categorie_contribuable: "pm " }, ["MatriculeFiscal", "<TypeIdentifiant>1</TypeIdentifiant>", "<CategorieContribuable>PM</CategorieContribuable>"]],
    [{ type_identifiant: "9", categorie_contribuable: "PP" }, ["MatriculeFiscal", "<CategorieContribuable>PP</CategorieContribuable>"]],
    [{ type_identifiant: "2", identifiant: "12345678", date_naissance: "7/5/1980" }, ["CIN", "<CategorieContribuable>PP</CategorieContribuable>"]],
    [{ type_identifiant: "4", identifiant: "cs-1", date_naissance: "1990-01-02", pays_identifiant: "Algérie" }, ["CarteSejour", "<Identifiant>cs-1</Identifiant>", "<DateNaissance>02/01/1990</DateNaissance>", "<Pays>Algerie</Pays>"]],
    [{ type_identifiant: "5", categorie_contribuable: "PM" }, ["AutreIdentifiant", "<CategorieContribuable>PM</CategorieContribuable>"]],
  ])("%j", (supplier, expected) => {
    const xml = buildIdTaxpayerXml(context({ fournisseur: supplier })).join("\n");
    for (const piece of expected) expect(xml).toContain(piece);
    if (!expected.some((piece) => piece.startsWith("<DateNaissance>"))) expect(xml).not.toContain("DateNaissance");
  });
});

function declaration(overrides: Parameters<typeof context>[0], settings = {}) {
  const ctx = context(overrides);
  const [month] = groupPaymentsByMonth(ctx.payments);
  return buildDeclarationXml(ctx, config(settings), month, 26001);
}

describe("buildDeclarationXml", () => {
  it("writes InfosContact only with a valid e-mail or a mobile number", () => {
    expect(declaration({ fournisseur: { email: "pas-un-email", portable: "" } }).xml).not.toContain("InfosContact");
    const phoneOnly = declaration({ fournisseur: { email: "x@y", portable: " 98 000 000 " } }).xml;
    expect(phoneOnly).toContain("        <InfosContact>\n          <NumTel>98 000 000</NumTel>\n        </InfosContact>");
  });

  it("keeps the Latin part of a mixed name and address", () => {
    const xml = declaration({ fournisseur: { societe: "Ali بن Salah", address: "12 شارع Habib Bourguiba" } }).xml;
    expect(xml).toContain("        <NometprenonOuRaisonsociale>Ali Salah</NometprenonOuRaisonsociale>\n        <Adresse>12 Habib Bourguiba</Adresse>\n");
  });

  it("writes neither TaxeAdditionnelle nor TotalTaxes when the month has no TVA", () => {
    const xml = declaration({ invoice: { subtotal: 1500, tva: 0, total: 1500 }, payments: payments([["2024-03-01", 1500]], { subtotal: 1500, tva: 0, total: 1500 }) }, { retenueTVA: "RSTVA25" }).xml;
    expect(xml).not.toContain("TaxeAdditionnelle");
    expect(xml).toContain("<TauxTVA>0.00</TauxTVA>");
  });

  it("writes a TVA withholding rounded to 0 on each operation, but no TotalTaxes", () => {
    const tiny = [1, 2].map((id) => ({ depense_id: id, date: "2024-03-01", montantTTC: 0.006, montantHT: 0.005, montantTVA: 0.001, tauxTVA: 0.19 }));
    const xml = declaration({ payments: tiny }, { code: "RS1_000002", retenueTVA: "RSTVA25" }).xml;
    expect(xml.match(/<TaxeAdditionnelle Code="RSTVA25" Taux="25">0<\/TaxeAdditionnelle>/g)).toHaveLength(2);
    expect(xml).not.toContain("TotalTaxes");
  });

  it("writes one certificate with one operation per payment, adding up to the totals", () => {
    const result = declaration({ payments: payments([["2024-03-02", 400], ["2024-03-02", 350.5], ["2024-03-28", 439.5]]) });
    expect(result.xml.match(/<Certificat>/g)).toHaveLength(1);
    expect(result.xml.match(/<Operation IdTypeOperation="RS7_000001">/g)).toHaveLength(3);
    const sum = (name: string) => [...result.xml.matchAll(new RegExp(`<${name}>(-?\\d+)</${name}>`, "g"))].reduce((s, m) => s + Number(m[1]), 0);
    for (const name of ["MontantHT", "MontantTVA", "MontantTTC", "MontantRS", "MontantNetServi"]) {
      expect(result.xml).toContain(`<Total${name}>${sum(name)}</Total${name}>`);
    }
    expect(result.nbPayments).toBe(3);
    expect(result.xml).toContain("<DatePayement>02/03/2024</DatePayement>");
  });

  it("writes a net below 0 with its minus sign", () => {
    expect(declaration({}, { tauxRS: 60, pCharge: 1, retenueTVA: "RSTVA100" }).xml).toContain("<MontantNetServi>-500000</MontantNetServi>");
  });

  it("names the file after the sanitised tax id, the month and the filing kind", () => {
    const ctx = context({ declarant: { tax_id: " 1234567a " } });
    expect(declarationFileName(ctx, { acteDepot: 0 }, { annee: "2024", mois: "03" })).toBe("1234567A-2024-03-0.xml");
    expect(declarationFileName(ctx, { acteDepot: 1 }, { annee: "2024", mois: "03" })).toBe("1234567A-2024-03-1.xml");
  });

  it("declares the company as a natural person when its name is blank", () => {
    expect(declaration({ declarant: { societe: "  " } }).xml).toContain("  <Declarant>\n    <TypeIdentifiant>1</TypeIdentifiant>\n    <Identifiant>1234567A</Identifiant>\n    <CategorieContribuable>PP</CategorieContribuable>");
  });
});

describe("the declarant's identifier", () => {
  // The full matricule as printed on the documents: its first seven digits and key letter declare.
  it.each(["1234567A", " 1234567a ", "1234567A/M/A/000", "1234567/A/M/000", "1234567/a/m/000", "1234567AAM000"])(
    "declares the stored %j as 1234567A, in the file and in its name, without an error",
    (taxId) => {
      const ctx = context({ declarant: { tax_id: taxId } });
      expect(declaration({ declarant: { tax_id: taxId } }).xml).toContain(
        "  <Declarant>\n    <TypeIdentifiant>1</TypeIdentifiant>\n    <Identifiant>1234567A</Identifiant>\n",
      );
      expect(declarationFileName(ctx, { acteDepot: 0 }, { annee: "2024", mois: "03" })).toBe("1234567A-2024-03-0.xml");
      expect(previewWithholdingMonths(ctx, config()).map((month) => month.fileName)).toEqual(["1234567A-2024-03-0.xml"]);
      expect(validateWithholdingDeclaration(ctx, config()).errors).toEqual([]);
      expect(ctx.declarant.tax_id).toBe(taxId);
    },
  );
});
