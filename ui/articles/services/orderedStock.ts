// Stock promised to clients: lines of confirmed sales orders that no delivery note and no invoice
// has taken up yet.
import { compareNames } from "../../data/collation";
import type { Executor } from "../../data/database";
import { clientDisplayNameSql } from "../../data/clientName";
import { getDatabase } from "../../data/handles";
import { likePattern, likePatternSql } from "../../data/likePattern";
import type { ListSource, PlacedRow } from "../../data/listQuery";

export interface OrderedStockFilters {
  dateFrom?: string;
  dateTo?: string;
  productName?: string;
  category?: string;
  clientName?: string;
}

export interface OrderedStockRow {
  date: string;
  client_name: string;
  product_name: string;
  category: string;
  quantity: number;
  bc_document_number: string;
}

export async function listOpenOrderedStock(
  filters: OrderedStockFilters = {},
  db: Executor = getDatabase(),
): Promise<OrderedStockRow[]> {
  const conditions = [
    "so.status = 'confirmed'",
    "NOT EXISTS (SELECT 1 FROM delivery_notes dn WHERE dn.sales_order_id = so.id)",
    "NOT EXISTS (SELECT 1 FROM invoices i WHERE i.sales_order_id = so.id)",
  ];
  const values: unknown[] = [];
  const text = (value: string | undefined) => (value ?? "").trim();
  if (text(filters.dateFrom)) {
    conditions.push("DATE(so.date) >= DATE(?)");
    values.push(text(filters.dateFrom));
  }
  if (text(filters.dateTo)) {
    conditions.push("DATE(so.date) <= DATE(?)");
    values.push(text(filters.dateTo));
  }
  if (text(filters.productName)) {
    conditions.push(`p.name ${likePatternSql}`);
    values.push(likePattern(text(filters.productName)));
  }
  if (text(filters.category)) {
    conditions.push(`IFNULL(p.category, '') ${likePatternSql}`);
    values.push(likePattern(text(filters.category)));
  }
  if (text(filters.clientName)) {
    conditions.push(
      `(${clientDisplayNameSql} ${likePatternSql} OR c.nom ${likePatternSql} OR c.societe ${likePatternSql})`,
    );
    const like = likePattern(text(filters.clientName));
    values.push(like, like, like);
  }
  const rows = await db.select<OrderedStockRow & { order_id: number }>(
    `SELECT so.id AS order_id, so.date AS date, IFNULL(${clientDisplayNameSql}, '') AS client_name, p.name AS product_name, ` +
      "IFNULL(p.category, '') AS category, soi.quantity AS quantity, " +
      "IFNULL(so.document_number, '') AS bc_document_number " +
      "FROM sales_order_items soi " +
      "JOIN sales_orders so ON so.id = soi.sales_order_id " +
      "JOIN clients c ON c.id = so.client_id " +
      "JOIN products p ON p.id = soi.product_id " +
      `WHERE ${conditions.join(" AND ")} ` +
      "ORDER BY so.date DESC, so.id DESC, soi.id ASC",
    values,
  );
  // Newest order first; an order's lines by article name in French order.
  const rank = new Map<number, number>();
  for (const row of rows) if (!rank.has(row.order_id)) rank.set(row.order_id, rank.size);
  rows.sort((a, b) => rank.get(a.order_id)! - rank.get(b.order_id)! || compareNames(a.product_name, b.product_name));
  return rows.map(({ order_id: _order, ...row }) => ({ ...row, quantity: Number(row.quantity) }));
}

// The texts whose longest value makes a column of the list widest.
const MEASURED: ((row: OrderedStockRow) => string)[] = [
  (row) => row.client_name,
  (row) => row.product_name,
  (row) => row.category,
  (row) => row.bc_document_number,
];

/**
 * The open ordered lines as a list the long table reads (../../kit/useListSource.ts). They are only
 * the orders nothing has taken up yet, so each summary reads them whole, in their French order, and
 * the windows are cut from that read. A line has no identity of its own: each row carries its place.
 */
export function orderedStockSource(filters: OrderedStockFilters, db: Executor = getDatabase()): ListSource<PlacedRow<OrderedStockRow>> {
  const readAll = async () => (await listOpenOrderedStock(filters, db)).map((row, position) => ({ position, row }));
  let read: Promise<PlacedRow<OrderedStockRow>[]> | null = null;
  const lines = () => (read ??= readAll());
  return {
    async summary() {
      read = readAll();
      return { count: (await read).length, figures: undefined };
    },
    async rows(offset, limit) {
      return (await lines()).slice(offset, offset + limit);
    },
    async widest() {
      const placed = await lines();
      if (placed.length === 0) return [];
      const widest = MEASURED.map((text) => placed.reduce((best, each) => (text(each.row).length > text(best.row).length ? each : best)));
      return [...new Set(widest)];
    },
  };
}
