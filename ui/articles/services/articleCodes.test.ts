import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import {
  categoryPrefixFromIndex,
  categoryPrefixToIndex,
  getBarcodeMode,
  getOrCreateCategoryPrefix,
  isBarcodeTaken,
  nextArticleBarcode,
} from "./articleCodes";
import { resetCatalogueData } from "./testing/catalogueFixture";
import { addConsumable, addProduct, setSetting, startStockHost, type StockTestEnv } from "./testing/stockFixture";

let env: StockTestEnv;
beforeAll(async () => {
  env = await startStockHost();
});
afterAll(() => env.host.stop());
beforeEach(() => resetCatalogueData(env));

const categories = () =>
  env.db.select<{ name: string; prefix_code: string }>("SELECT name, prefix_code FROM product_categories ORDER BY id", []);

describe("category prefixes in bijective base 26", () => {
  it.each([
    [1, "A"],
    [26, "Z"],
    [27, "AA"],
    [28, "AB"],
    [52, "AZ"],
    [53, "BA"],
    [702, "ZZ"],
    [703, "AAA"],
  ])("%i ↔ %s", (n, prefix) => {
    expect(categoryPrefixFromIndex(n)).toBe(prefix);
    expect(categoryPrefixToIndex(prefix)).toBe(n);
  });

  it("has no letter for 0", () => {
    expect(categoryPrefixFromIndex(0)).toBe("");
  });
});

describe("getBarcodeMode", () => {
  it.each([
    ["manual", "manual"],
    ["Manual", "auto"],
    ["auto", "auto"],
    ["", "auto"],
  ])("reads %j as %s", async (stored, mode) => {
    await setSetting(env.db, "barcode_mode", stored);
    expect(await getBarcodeMode()).toBe(mode);
  });

  it("is automatic when the key is missing", async () => {
    await env.db.execute("DELETE FROM company_settings WHERE key = 'barcode_mode'", []);
    expect(await getBarcodeMode()).toBe("auto");
  });
});

describe("getOrCreateCategoryPrefix", () => {
  it("numbers categories in order, trims names, tells letter case apart and never fills gaps", async () => {
    expect(await getOrCreateCategoryPrefix("  Outillage ")).toBe("A");
    expect(await getOrCreateCategoryPrefix("Outillage")).toBe("A");
    expect(await getOrCreateCategoryPrefix("outillage")).toBe("B");
    await env.db.execute("INSERT INTO product_categories (name, prefix_code) VALUES ('Ancienne', 'AA')", []);
    expect(await getOrCreateCategoryPrefix("Peinture")).toBe("AB");
    expect(await categories()).toEqual([
      { name: "Outillage", prefix_code: "A" },
      { name: "outillage", prefix_code: "B" },
      { name: "Ancienne", prefix_code: "AA" },
      { name: "Peinture", prefix_code: "AB" },
    ]);
  });

  it("refuses a blank category and writes nothing", async () => {
    await expect(getOrCreateCategoryPrefix("   ")).rejects.toThrow(
      "La catégorie est requise pour générer le code-barres.",
    );
    expect(await categories()).toEqual([]);
  });
});

describe("nextArticleBarcode", () => {
  it("starts the first category at A-0001", async () => {
    expect(await nextArticleBarcode("Outillage")).toBe("A-0001");
  });

  it("continues the highest number of either file and ignores codes off the pattern", async () => {
    await getOrCreateCategoryPrefix("Outillage");
    await addProduct(env.db, "Marteau", { barcode: "A-0007" });
    await addConsumable(env.cdb, "Gants", { barcode: "A-0009" });
    await addProduct(env.db, "Ancien", { barcode: "A-0042#SUPPR-3" });
    await addProduct(env.db, "Tapé", { barcode: "A-00500" });
    await addProduct(env.db, "Autre", { barcode: "AB-0100" });
    expect(await nextArticleBarcode(" Outillage ")).toBe("A-0010");
  });

  it("refuses once the prefix has used its four-digit numbers", async () => {
    await getOrCreateCategoryPrefix("Outillage");
    await addProduct(env.db, "Dernier", { barcode: "A-9999" });
    await expect(nextArticleBarcode("Outillage")).rejects.toThrow(/a épuisé ses 9999 codes automatiques/);
  });
});

describe("isBarcodeTaken", () => {
  it.each([
    ["product 7's own code, editing product 7", "P-7", { id: 7, consumable: false }, false],
    ["consumable 7's code, editing product 7", "C-7", { id: 7, consumable: false }, true],
    ["consumable 7's own code, editing consumable 7", "C-7", { id: 7, consumable: true }, false],
    ["product 7's code, editing consumable 7", "P-7", { id: 7, consumable: true }, true],
    ["product 7's code, creating", "P-7", null, true],
    ["another letter case", "p-7", null, false],
    ["a moved-aside code", "X-1#SUPPR-8", null, true],
    ["the former code of a deactivated product", "X-1", null, false],
  ])("%s", async (_, code, self, taken) => {
    await addProduct(env.db, "Produit", { id: 7, barcode: "P-7" });
    await addProduct(env.db, "Ancien", { id: 8, barcode: "X-1#SUPPR-8" });
    await addConsumable(env.cdb, "Consommable", { id: 7, barcode: "C-7" });
    expect(await isBarcodeTaken(code, self)).toBe(taken);
  });
});
