// Ids of new articles. Products and consumables live in two files with their own sequences; a new
// row of either kind takes an id above the largest id (and sequence) of both tables, so no new id
// can name a product and a consumable at once.
import type { Executor } from "../../data/database";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";

async function highestId(db: Executor, table: "products" | "consumable_articles"): Promise<number> {
  const rows = await db.select<{ top: number | null }>(
    `SELECT MAX(top) AS top FROM (SELECT MAX(id) AS top FROM ${table} ` +
      `UNION ALL SELECT seq AS top FROM sqlite_sequence WHERE name = '${table}')`,
    [],
  );
  return Number(rows[0]?.top ?? 0);
}

export async function nextArticleId(
  main: Executor = getDatabase(),
  consumablesDb: Executor = getConsumablesDatabase(),
): Promise<number> {
  return Math.max(await highestId(main, "products"), await highestId(consumablesDb, "consumable_articles")) + 1;
}
