import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type TestHost } from "../../../tests/support/host";
import { initDatabase } from "../../data/init";
import type { Executor } from "../../data/database";
import { generateDocumentNumber } from "./salesNumbers";
import { computeDocumentTotals, storedStamp, TIMBRE_FISCAL_AMOUNT, type TotalsLine, type TotalsOptions } from "./totals";
import { resolveWarehouseId } from "./warehouse";

const doc = (stamp: number): TotalsOptions => ({ stamp, mode: "document" });
const line = (stamp: number): TotalsOptions => ({ stamp, mode: "line" });
const l = (quantity: number, unit_price: number, tva_rate: unknown = 19, remise?: unknown): TotalsLine => ({
  quantity,
  unit_price,
  tva_rate,
  remise,
});

describe("computeDocumentTotals", () => {
  // [case, lines, options, line totals, HT, TVA, TTC, ratio]
  const cases: [string, TotalsLine[], TotalsOptions, number[], number, number, number, number][] = [
    ["quotation at 19 % with the stamp", [l(2, 50)], doc(TIMBRE_FISCAL_AMOUNT), [100], 100, 19, 120, 0.19],
    ["mixed rates", [l(1, 100, 19), l(1, 100, 7), l(1, 100, 0)], doc(1), [100, 100, 100], 300, 26, 327, 26 / 300],
    ["discount 10 %", [l(3, 10, 19, 10)], doc(1), [27], 27, 5.13, 33.13, 0.19],
    ["discount 150 counts as 100", [l(3, 10, 19, 150)], doc(1), [0], 0, 0, 1, 0],
    ["discount −5 counts as 0", [l(3, 10, 19, -5)], doc(1), [30], 30, 5.7, 36.7, 0.19],
    ["missing or bad discount counts as 0", [l(1, 10, 19, undefined), l(1, 10, 19, "x")], doc(1), [10, 10], 20, 3.8, 24.8, 0.19],
    ["document mode rounds TVA once", [l(1, 1.005, 7), l(1, 1.005, 7)], doc(0), [1.005, 1.005], 2.01, 0.141, 2.151, 0.141 / 2.01],
    ["line mode rounds TVA per line", [l(1, 1.005, 7), l(1, 1.005, 7)], line(0), [1.005, 1.005], 2.01, 0.14, 2.15, 0.14 / 2.01],
    ["line total rounded to 3 decimals", [l(3, 0.3333, 19)], doc(0), [1], 1, 0.19, 1.19, 0.19],
    ["delivery note or credit note: no stamp", [l(1, 10, 19)], line(0), [10], 10, 1.9, 11.9, 0.19],
    ["no lines: HT 0 gives ratio 0", [], doc(1), [], 0, 0, 1, 0],
  ];
  it.each(cases)("%s", (_name, lines, options, lineTotals, subtotal, tvaAmount, totalAmount, ratio) => {
    const totals = computeDocumentTotals(lines, options);
    expect(totals.lineTotals).toEqual(lineTotals);
    expect({ subtotal: totals.subtotal, tva: totals.tvaAmount, ttc: totals.totalAmount }).toEqual({
      subtotal,
      tva: tvaAmount,
      ttc: totalAmount,
    });
    expect(totals.tvaRatio).toBeCloseTo(ratio, 12);
  });

  it("takes given line totals as they are, rounded to three decimals", () => {
    const totals = computeDocumentTotals([{ quantity: 2, unit_price: 50, tva_rate: 19, total: 80.0004 }], {
      stamp: 1,
      mode: "document",
      givenLineTotals: true,
    });
    expect([totals.subtotal, totals.tvaAmount, totals.totalAmount]).toEqual([80, 15.2, 96.2]);
  });

  it("keeps a stored stamp and reads an empty one as 1", () => {
    expect([storedStamp(null), storedStamp(""), storedStamp(0), storedStamp(1)]).toEqual([1, 1, 0, 1]);
  });
});

describe("document numbers and sales warehouses", () => {
  let host: TestHost;
  let db: Executor;
  beforeAll(async () => {
    host = await startHost();
    db = await initDatabase();
  });
  afterAll(async () => host?.stop());

  it("pads to at least five digits and refuses the kinds it does not number", async () => {
    await db.execute("UPDATE devis_document_counter SET last_number = 99998 WHERE id = 1");
    expect(await generateDocumentNumber("DEV")).toBe("DEV-99999");
    expect(await generateDocumentNumber("DEV")).toBe("DEV-100000");
    expect(await generateDocumentNumber("FC")).toBe("FC-00001");
    await expect(generateDocumentNumber("FF")).rejects.toThrow("La référence facture fournisseur doit être saisie manuellement.");
    await expect(generateDocumentNumber("XX")).rejects.toThrow("Type de document inconnu pour la génération de numéro : XX");
    expect(await generateDocumentNumber("FC")).toBe("FC-00002");
  });

  it("gives a warehouse only in the advanced stock mode", async () => {
    expect(await resolveWarehouseId(3)).toBeNull();
    await db.execute("UPDATE company_settings SET value = '2' WHERE key = 'number_of_warehouses'");
    expect(await resolveWarehouseId(3)).toBe(3);
    expect(await resolveWarehouseId(null)).toBeNull();
    await db.execute("UPDATE company_settings SET value = '0' WHERE key = 'number_of_warehouses'");
  });
});
