// The quotations list, read in windows: every quotation with its client's name (none when the
// client no longer exists) and whether a sales order refers to it, newest first (created_at, then
// id), filtered by number or client, stored status and day, with its count and total over every
// quotation the filters keep. Each load of the page first marks the ordered quotations accepted,
// once, so that the list shows them so: `quotationsPageLoad` makes a load, and every read of a
// source given it waits for that mark.
import type { Executor } from "../../data/database";
import { DOCUMENT_TOTAL_FIGURES, documentFilterCondition, type DocumentFilters, type DocumentTotalFigures } from "../../data/documentFilters";
import { getDatabase } from "../../data/handles";
import { listSource, type ListSource } from "../../data/listQuery";
import { clientDisplayNameSql } from "../../data/clientName";
import { markOrderedQuotationsAccepted } from "./quotations";

export interface QuotationListRow extends Record<string, unknown> {
  id: number;
  document_number: string;
  client_name: string | null;
  date: string;
  status: string;
  total_amount: number;
  /** A sales order refers to the quotation. */
  ordered: boolean;
}

export type QuotationListFigures = DocumentTotalFigures;

const LISTED_QUOTATIONS = `SELECT q.*, ${clientDisplayNameSql} AS client_name,
    EXISTS (SELECT 1 FROM sales_orders so WHERE so.quotation_id = q.id) AS ordered
  FROM quotations q LEFT JOIN clients c ON c.id = q.client_id`;

/** One load of the quotations page: the ordered quotations are marked accepted at its first read. */
export function quotationsPageLoad(executor: Executor = getDatabase()): () => Promise<void> {
  let marked: Promise<unknown> | undefined;
  return async () => {
    await (marked ??= markOrderedQuotationsAccepted(executor));
  };
}

export function listQuotations(
  filters: DocumentFilters,
  pageLoad: () => Promise<void>,
  executor: Executor = getDatabase(),
): ListSource<QuotationListRow, QuotationListFigures> {
  const source = listSource<QuotationListRow, QuotationListFigures>(
    {
      select: LISTED_QUOTATIONS,
      where: documentFilterCondition(filters, { number: "document_number", clientId: "client_id", status: "status", date: "date" }),
      order: "created_at DESC, id DESC",
      widths: ["length(document_number)", "length(client_name)", "ABS(total_amount)"],
      figures: DOCUMENT_TOTAL_FIGURES,
      row: (record) => ({ ...record, ordered: Number(record.ordered) === 1 }) as QuotationListRow,
    },
    executor,
  );
  return {
    summary: () => pageLoad().then(() => source.summary()),
    rows: (offset, limit) => pageLoad().then(() => source.rows(offset, limit)),
    widest: () => pageLoad().then(() => source.widest()),
  };
}
