import { describe, expect, it } from "vitest";
import {
  normalizeIdentifierType,
  normalizeResidentFlag,
  normalizeTaxpayerCategory,
  supplierStoredValues,
  toSupplierForm,
  validateSupplierForm,
  withIdentifierType,
  type SupplierForm,
} from "./supplierIdentity";

const valid: SupplierForm = {
  ...toSupplierForm(),
  societe: "Sotupa",
  address: "12 rue de Marseille, Tunis",
  portable: "71 000 000",
  identifiant: "1234567a",
};

describe("supplier identity rules", () => {
  it.each([
    [undefined, "1"],
    ["", "1"],
    [" 3 ", "3"],
    ["5", "5"],
    ["6", "1"],
    [2, "2"],
  ])("identifier type %j reads as %s", (value, expected) => {
    expect(normalizeIdentifierType(value)).toBe(expected);
  });

  it("keeps PM only for the types that allow it and reads residency", () => {
    expect(normalizeTaxpayerCategory(" pm ", "1")).toBe("PM");
    expect(normalizeTaxpayerCategory("PM", "2")).toBe("PP");
    expect(normalizeTaxpayerCategory(null, "5")).toBe("PP");
    expect([0, "0", false, 1, undefined, "oui"].map(normalizeResidentFlag)).toEqual([0, 0, 0, 1, 1, 1]);
  });

  it("gives the empty form for a new supplier and normalises a stored row", () => {
    expect(toSupplierForm()).toMatchObject({ societe: "", type_identifiant: "1", categorie_contribuable: "PP", is_resident: 1 });
    expect(toSupplierForm({ id: 4, type_identifiant: "x", categorie_contribuable: "pm", is_resident: "0" })).toMatchObject({
      id: 4,
      type_identifiant: "1",
      categorie_contribuable: "PM",
      is_resident: 0,
    });
  });

  it("clears what a new identifier type does not take", () => {
    const passport = { ...valid, type_identifiant: "3" as const, date_naissance: "1980-01-02", pays_identifiant: "France" };
    expect(withIdentifierType(passport, "1")).toMatchObject({ date_naissance: "", pays_identifiant: "" });
    const pm = withIdentifierType({ ...valid, categorie_contribuable: "PM" }, "2");
    expect(pm.categorie_contribuable).toBe("PP");
    expect(withIdentifierType(pm, "1").categorie_contribuable).toBe("PP");
  });

  it.each<[Partial<SupplierForm>, string | null]>([
    [{}, null],
    [{ type_identifiant: "5" }, "Type d'identifiant « Autre identifiant fiscal » pas encore pris en charge pour la génération RS."],
    [{ societe: "  " }, "Le champ « Raison sociale » est obligatoire."],
    [{ address: "" }, "Le champ « Adresse » est obligatoire."],
    [{ portable: " " }, "Le champ « Num. téléphone » est obligatoire."],
    [{ email: "achat@sotupa" }, "Email invalide."],
    [{ email: "achat@sotupa.tn" }, null],
    [{ identifiant: " " }, "Le champ « Identifiant fiscal » est obligatoire."],
    [{ identifiant: "123456A" }, "Matricule fiscal invalide : format attendu 7 chiffres + 1 lettre majuscule (ex. 1234567A)."],
    [{ identifiant: "12345678" }, "Matricule fiscal invalide : format attendu 7 chiffres + 1 lettre majuscule (ex. 1234567A)."],
    [{ type_identifiant: "2", identifiant: "1234567", date_naissance: "1980-01-02" }, "CIN invalide : 8 chiffres exactement."],
    [{ type_identifiant: "2", identifiant: "12345678" }, "La date de naissance est obligatoire pour ce type d'identifiant."],
    [{ type_identifiant: "3", identifiant: "x", date_naissance: "1980-01-02" }, "Le pays est obligatoire pour ce type d'identifiant."],
    [{ type_identifiant: "3", identifiant: " AB 12 ", date_naissance: "1980-01-02", pays_identifiant: "France" }, null],
  ])("validates %j", (change, message) => {
    expect(validateSupplierForm({ ...valid, ...change })).toBe(message);
  });

  it("stores the identifier upper-cased for a matricule and drops fields the type does not take", () => {
    expect(supplierStoredValues({ ...valid, date_naissance: "1980-01-02", categorie_contribuable: "PM" })).toMatchObject({
      identifiant: "1234567A",
      date_naissance: "",
      pays_identifiant: "",
      categorie_contribuable: "PM",
    });
    const passport = { ...valid, type_identifiant: "3" as const, identifiant: " ab12 ", pays_identifiant: " France " };
    expect(supplierStoredValues(passport)).toMatchObject({ identifiant: "ab12", pays_identifiant: "France" });
  });
});
