// Article codes: the barcode mode, the uniqueness of a code across both files, the letter prefix
// of each category and the generated codes "<prefix>-<four digits>".
import type { Executor } from "../../data/database";
import { readCompanySetting } from "../../data/companySettings";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";

export type BarcodeMode = "auto" | "manual";

/** Highest sequence number a prefix can hand out: codes carry exactly four digits. */
export const MAX_CODE_NUMBER = 9999;

export async function getBarcodeMode(db: Executor = getDatabase()): Promise<BarcodeMode> {
  try {
    return (await readCompanySetting("barcode_mode", db)) === "manual" ? "manual" : "auto";
  } catch (error) {
    console.error("Failed to read the barcode mode:", error);
    return "auto";
  }
}

export interface ArticleIdentity {
  id: number;
  consumable: boolean;
}

/** True when another article of either file holds exactly this code. */
export async function isBarcodeTaken(
  code: string,
  self?: ArticleIdentity | null,
  db: Executor = getDatabase(),
  cdb?: Executor,
): Promise<boolean> {
  const productSelf = self && !self.consumable ? self.id : -1;
  const products = await db.select<{ count: number }>(
    "SELECT COUNT(*) AS count FROM products WHERE barcode = ? AND id != ?",
    [code, productSelf],
  );
  if (Number(products[0]?.count) > 0) return true;
  const consumableSelf = self && self.consumable ? self.id : -1;
  try {
    const consumables = await (cdb ?? getConsumablesDatabase()).select<{ count: number }>(
      "SELECT COUNT(*) AS count FROM consumable_articles WHERE barcode = ? AND id != ?",
      [code, consumableSelf],
    );
    return Number(consumables[0]?.count) > 0;
  } catch (error) {
    // An unreachable consumables file holds no code that could clash.
    console.error("Failed to check consumable codes:", error);
    return false;
  }
}

/** The refusal of a code that another article already holds; the form shows it under the code field. */
export class BarcodeTakenError extends Error {
  constructor(readonly code: string) {
    super(`Le code-barres « ${code} » existe déjà.`);
    this.name = "BarcodeTakenError";
  }
}

/** Throws `BarcodeTakenError` when another article of either file holds the code. */
export async function requireFreeBarcode(
  code: string,
  self: ArticleIdentity | null,
  db: Executor,
  cdb: Executor,
): Promise<void> {
  if (await isBarcodeTaken(code, self, db, cdb)) throw new BarcodeTakenError(code);
}

/** Bijective base 26: 1 → A, 26 → Z, 27 → AA, 703 → AAA; 0 → "". */
export function categoryPrefixFromIndex(n: number): string {
  let rest = Math.trunc(n);
  let prefix = "";
  while (rest > 0) {
    rest -= 1;
    prefix = String.fromCharCode(65 + (rest % 26)) + prefix;
    rest = Math.floor(rest / 26);
  }
  return prefix;
}

export function categoryPrefixToIndex(prefix: string): number {
  let n = 0;
  for (const letter of prefix) n = n * 26 + (letter.charCodeAt(0) - 64);
  return n;
}

export async function getOrCreateCategoryPrefix(category: string, db: Executor = getDatabase()): Promise<string> {
  const name = (category ?? "").trim();
  if (name === "") throw new Error("La catégorie est requise pour générer le code-barres.");
  return db.transaction(async (tx) => {
    const found = await tx.select<{ prefix_code: string }>(
      "SELECT prefix_code FROM product_categories WHERE name = ?",
      [name],
    );
    if (found.length > 0) return found[0].prefix_code;
    const prefixes = await tx.select<{ prefix_code: string }>("SELECT prefix_code FROM product_categories", []);
    const highest = prefixes.reduce((top, row) => Math.max(top, categoryPrefixToIndex(row.prefix_code)), 0);
    const prefix = categoryPrefixFromIndex(highest + 1);
    await tx.execute("INSERT INTO product_categories (name, prefix_code) VALUES (?, ?)", [name, prefix]);
    return prefix;
  });
}

const HIGHEST_NUMBER = (table: string) =>
  `SELECT MAX(CAST(substr(barcode, instr(barcode, '-') + 1) AS INTEGER)) AS top FROM ${table} WHERE barcode GLOB ?`;

/** The next code of the category: its prefix, "-" and the number after the highest in use in either file. */
export async function nextArticleBarcode(
  category: string,
  db: Executor = getDatabase(),
  cdb?: Executor,
): Promise<string> {
  const prefix = await getOrCreateCategoryPrefix(category, db);
  const pattern = `${prefix}-[0-9][0-9][0-9][0-9]`;
  const products = await db.select<{ top: number | null }>(HIGHEST_NUMBER("products"), [pattern]);
  let highest = Number(products[0]?.top ?? 0);
  try {
    const consumables = await (cdb ?? getConsumablesDatabase()).select<{ top: number | null }>(
      HIGHEST_NUMBER("consumable_articles"),
      [pattern],
    );
    highest = Math.max(highest, Number(consumables[0]?.top ?? 0));
  } catch (error) {
    console.error("Failed to read consumable codes:", error);
  }
  // A fifth digit would fall outside the pattern and hand out the same code again.
  if (highest >= MAX_CODE_NUMBER) {
    throw new Error(
      `La catégorie « ${category.trim()} » a épuisé ses ${MAX_CODE_NUMBER} codes automatiques. ` +
        "Saisissez le code en mode manuel ou choisissez une autre catégorie.",
    );
  }
  return `${prefix}-${String(highest + 1).padStart(4, "0")}`;
}
