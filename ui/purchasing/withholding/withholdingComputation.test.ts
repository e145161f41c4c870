import { describe, expect, it } from "vitest";
import { config, payments } from "./testing/contexts";
import {
  computeWithholdingOperation,
  defaultWithholdingConfig,
  formatDeclarationDate,
  groupPaymentsByMonth,
  monthMeetsThreshold,
  parsePaymentDate,
  sumPaymentsTtc,
  withholdingTotals,
  type WithholdingConfig,
} from "./withholdingComputation";

describe("computeWithholdingOperation", () => {
  // HTm, TVAm, TTCm, RS, TVA withheld, net.
  it.each([
    ["defaults", 1190, {}, [1000000, 190000, 1190000, 15000, undefined, 1175000]],
    ["TVA withheld at 25 %", 1190, { retenueTVA: "RSTVA25" }, [1000000, 190000, 1190000, 15000, 47500, 1127500]],
    ["payer bears the tax", 1190, { pCharge: 1 }, [1000000, 190000, 1190000, 15228, undefined, 1174772]],
    ["500.000 with defaults", 500, {}, [420168, 79832, 500000, 6303, undefined, 493697]],
    ["rate 100 with the payer bearing it: no gross-up", 1190, { tauxRS: 100, pCharge: 1 }, [1000000, 190000, 1190000, 1000000, undefined, 190000]],
    ["a high rate borne by the payer gives a net below 0", 1190, { tauxRS: 60, pCharge: 1, retenueTVA: "RSTVA100" }, [1000000, 190000, 1190000, 1500000, 190000, -500000]],
  ] as const)("%s", (_name, ttc, overrides, [ht, tva, total, rs, withheld, net]) => {
    const settings: Partial<WithholdingConfig> = overrides;
    const [payment] = payments([["2024-03-15", ttc]]);
    const operation = computeWithholdingOperation(payment, config(settings));
    expect(operation).toMatchObject({ montantHT: ht, montantTVA: tva, montantTTC: total, montantRS: rs, montantNetServi: net, anneeFacturation: "2024" });
    expect(operation.taxeAdditionnelle?.montant).toBe(withheld);
    expect([operation.tauxTVA, operation.tauxRS]).toEqual([19, settings.tauxRS ?? 1.5]);
  });

  it("withholds TVA only where there is some, and rounds one millime at 25 % to 0", () => {
    const noTva = payments([["2024-03-15", 1000]], { subtotal: 1000, tva: 0, total: 1000 });
    expect(computeWithholdingOperation(noTva[0], config({ retenueTVA: "RSTVA100" })).taxeAdditionnelle).toBeUndefined();
    const oneMillime = { depense_id: 1, date: "2024-03-15", montantTTC: 0.006, montantHT: 0.005, montantTVA: 0.001, tauxTVA: 0.19 };
    expect(computeWithholdingOperation(oneMillime, config({ retenueTVA: "RSTVA25" })).taxeAdditionnelle).toEqual({ code: "RSTVA25", taux: 25, montant: 0 });
  });

  it("rounds halves upward and keeps the split whole: 600.000 and 590.000 of a 1190.000 invoice", () => {
    const operations = payments([["2024-03-05", 600], ["2024-03-20", 590]]).map((p) => computeWithholdingOperation(p, config({ retenueTVA: "RSTVA25" })));
    expect(operations.map((o) => [o.montantRS, o.taxeAdditionnelle?.montant])).toEqual([[7563, 23950], [7437, 23551]]);
    expect(operations.every((o) => o.montantHT + o.montantTVA === o.montantTTC)).toBe(true);
    expect(withholdingTotals(operations)).toEqual({
      totalMontantHT: 1000000,
      totalMontantTVA: 190000,
      totalMontantTTC: 1190000,
      totalMontantRS: 15000,
      totalMontantNetServi: 1127499,
      totalTaxeAdditionnelle: 47501,
    });
  });

  it("takes the year of the payment, not of the invoice", () => {
    expect(computeWithholdingOperation(payments([["2025-01-02", 100]])[0], config()).anneeFacturation).toBe("2025");
  });
});

describe("payment dates and months", () => {
  it.each([
    ["2024-03-05", "05/03/2024"],
    ["2024-03-05 23:30:00", "05/03/2024"], // the calendar day as written, not shifted by a zone
    ["2024-03-05T00:15:00Z", "05/03/2024"],
    ["2024-02-30", ""],
    ["05/03/2024", ""],
    ["", ""],
  ])("%j is declared as %j", (stored, written) => {
    expect(formatDeclarationDate(stored)).toBe(written);
    expect(parsePaymentDate(stored) === null).toBe(written === "");
  });

  it("puts 31 January and 1 February in two months, each tested alone", () => {
    const months = groupPaymentsByMonth(payments([["2024-02-01", 600], ["2024-01-31", 600], ["2024-01-31", 500]]));
    expect(months.map((m) => [m.annee, m.mois, m.payments.map((p) => p.depense_id)])).toEqual([
      ["2024", "01", [2, 3]],
      ["2024", "02", [1]],
    ]);
    expect(months.map((m) => monthMeetsThreshold(config(), m))).toEqual([true, false]);
  });

  it.each([
    ["999.999 in one month", [999.999], false],
    ["exactly 1000.000", [1000], true],
    ["435.546 + 282.227 + 282.227 (999.9999… as floats)", [435.546, 282.227, 282.227], true],
    ["two payments of 600.000", [600, 600], true],
  ])("family 7 threshold: %s", (_name, amounts, declared) => {
    const [month] = groupPaymentsByMonth(payments(amounts.map((a) => ["2024-03-10", a] as [string, number])));
    expect(monthMeetsThreshold(config({ code: "RS7_000001" }), month)).toBe(declared);
  });

  it("declares every month of a code without threshold, even 0.001", () => {
    const [month] = groupPaymentsByMonth(payments([["2024-03-10", 0.001]]));
    expect(monthMeetsThreshold(config({ code: "RS1_000002" }), month)).toBe(true);
    expect(sumPaymentsTtc(month.payments)).toBe(0.001);
  });
});

describe("defaultWithholdingConfig", () => {
  it("starts a non-resident supplier on RS9_000001 with all its TVA, any other on RS7_000001", () => {
    expect(defaultWithholdingConfig({ is_resident: 0 })).toEqual({ code: "RS9_000001", tauxRS: 25, cnpc: 0, pCharge: 0, acteDepot: 0, retenueTVA: "RSTVA100" });
    for (const flag of [1, null, undefined])
      expect(defaultWithholdingConfig({ is_resident: flag })).toEqual({ code: "RS7_000001", tauxRS: 1.5, cnpc: 0, pCharge: 0, acteDepot: 0, retenueTVA: "none" });
  });
});
