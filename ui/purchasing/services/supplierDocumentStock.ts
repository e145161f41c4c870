// Which lines of a supplier document enter stock, and where. How to use: pass the document's lines
// to `stockLinesFromDocumentLines` and give the answer to `createStockMovementGroup`; an empty
// answer means the document makes no stock entry. Free lines, quantities not above 0 and services
// are skipped; an id that is a consumable article is the consumable (the consumables file is asked
// first, as for the names). One query per file, whatever the number of lines.
import type { Executor } from "../../data/database";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";
import type { StockGroupLineInput } from "../../articles/services/stockGroups";
import { isFreeLine, readEntryNumber } from "./supplierDocumentLines";

export async function stockLinesFromDocumentLines(
  lines: readonly { product_id: number; quantity: unknown }[],
  db: Executor = getDatabase(),
  cdb: Executor = getConsumablesDatabase(),
): Promise<StockGroupLineInput[]> {
  const candidates = lines
    .filter((line) => !isFreeLine(line) && readEntryNumber(line.quantity) > 0)
    .map((line) => ({ product_id: Number(line.product_id), quantity: readEntryNumber(line.quantity) }));
  if (candidates.length === 0) return [];
  const ids = JSON.stringify([...new Set(candidates.map((line) => line.product_id))]);
  const idsOf = (rows: { id: number }[]) => new Set(rows.map((row) => Number(row.id)));
  const consumables = idsOf(await cdb.select<{ id: number }>("SELECT id FROM consumable_articles WHERE id IN (SELECT value FROM json_each(?))", [ids]));
  const services = idsOf(
    await db.select<{ id: number }>(
      "SELECT id FROM products WHERE id IN (SELECT value FROM json_each(?)) AND COALESCE(is_service, 0) = 1",
      [ids],
    ),
  );
  const answer: StockGroupLineInput[] = [];
  for (const line of candidates) {
    if (consumables.has(line.product_id)) answer.push({ ...line, is_consumable: true });
    else if (!services.has(line.product_id)) answer.push({ ...line, is_consumable: false });
  }
  return answer;
}
