// The delivery notes list, read in windows: every note with its client's name, its warehouse's name
// and whether an invoice bills it (invoicedNotes.ts), newest first (created_at, then id), filtered by
// number or client, day and, when given, warehouse, with its count over every note the filters keep.
// The list has no status filter.
import type { Executor } from "../../data/database";
import { ALL_STATUSES, documentFilterCondition, type DocumentFilters } from "../../data/documentFilters";
import { getDatabase } from "../../data/handles";
import { allOf, listSource, textEquals, type ListSource } from "../../data/listQuery";
import { clientDisplayNameSql } from "../../data/clientName";
import type { DeliveryNoteListRow } from "./deliveryNotes";
import { noteNotInvoicedSql } from "./invoicedNotes";

const LISTED_NOTES = `SELECT dn.*, ${clientDisplayNameSql} AS client_name, w.name AS warehouse_name, NOT ${noteNotInvoicedSql("dn")} AS facture_exists
  FROM delivery_notes dn LEFT JOIN clients c ON c.id = dn.client_id
  LEFT JOIN warehouses w ON w.id = dn.warehouse_id`;

/** `warehouse`: a warehouse id as text, or "" for every warehouse. */
export function deliveryNoteListSource(filters: DocumentFilters, warehouse: string, executor: Executor = getDatabase()): ListSource<DeliveryNoteListRow> {
  return listSource<DeliveryNoteListRow>(
    {
      select: LISTED_NOTES,
      where: allOf(
        documentFilterCondition({ ...filters, status: ALL_STATUSES }, { number: "document_number", clientId: "client_id", status: "status", date: "date" }),
        warehouse === "" ? null : textEquals("warehouse_id", warehouse),
      ),
      order: "created_at DESC, id DESC",
      widths: ["length(document_number)", "length(client_name)", "length(warehouse_name)"],
      row: (record) => ({ ...record, facture_exists: Number(record.facture_exists) === 1 }) as DeliveryNoteListRow,
    },
    executor,
  );
}
