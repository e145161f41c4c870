// The sales orders list, read in windows: every order with its client's name, the sum of its
// advances, whether a delivery note or an invoice refers to it and the status it shows, newest first
// (created_at, then id), filtered by number or client, shown status and day, with its count and
// total over every order the filters keep.
import type { Executor } from "../../data/database";
import { DOCUMENT_TOTAL_FIGURES, documentFilterCondition, type DocumentFilters, type DocumentTotalFigures } from "../../data/documentFilters";
import { getDatabase } from "../../data/handles";
import { listSource, type ListSource } from "../../data/listQuery";
import { clientDisplayNameSql } from "../../data/clientName";
import { salesOrderDisplayStatusSql, type SalesOrderListRow } from "./salesOrders";

export type SalesOrderListFigures = DocumentTotalFigures;

const BL_EXISTS = "EXISTS (SELECT 1 FROM delivery_notes bl WHERE bl.sales_order_id = o.id)";
const FACTURE_EXISTS = "EXISTS (SELECT 1 FROM invoices fc WHERE fc.sales_order_id = o.id)";

const LISTED_ORDERS = `SELECT o.*, ${clientDisplayNameSql} AS client_name,
    COALESCE((SELECT SUM(a.amount) FROM reglements a WHERE a.sales_order_id = o.id AND a.type = 'avance'), 0) AS avance_total,
    ${BL_EXISTS} AS bl_exists, ${FACTURE_EXISTS} AS facture_exists,
    ${salesOrderDisplayStatusSql("o.status", BL_EXISTS, FACTURE_EXISTS)} AS display_status
  FROM sales_orders o LEFT JOIN clients c ON c.id = o.client_id`;

export function salesOrderListSource(filters: DocumentFilters, executor: Executor = getDatabase()): ListSource<SalesOrderListRow, SalesOrderListFigures> {
  return listSource<SalesOrderListRow, SalesOrderListFigures>(
    {
      select: LISTED_ORDERS,
      where: documentFilterCondition(filters, { number: "document_number", clientId: "client_id", status: "display_status", date: "date" }),
      order: "created_at DESC, id DESC",
      widths: ["length(document_number)", "length(client_name)", "ABS(total_amount)"],
      figures: DOCUMENT_TOTAL_FIGURES,
      row: (record) =>
        ({
          ...record,
          avance_total: Number(record.avance_total),
          bl_exists: Number(record.bl_exists) === 1,
          facture_exists: Number(record.facture_exists) === 1,
        }) as SalesOrderListRow,
    },
    executor,
  );
}
