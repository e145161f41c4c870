// The credit notes list, read in windows: every credit note as a record (creditNotes.ts), newest
// first (created_at, then id), filtered by a search over its number, its invoice's number and its
// client's name joined by spaces, by its client's name, status and day, with its count and the
// sums of its footer over every credit note the filters keep. Both texts are trimmed; each is
// contained ignoring case.
import type { Executor } from "../../data/database";
import { clientDisplayNameSql } from "../../data/clientName";
import { ALL_STATUSES } from "../../data/documentFilters";
import { getDatabase } from "../../data/handles";
import { allOf, containsText, dayWithin, listSource, textEquals, type ListSource } from "../../data/listQuery";
import { amountOfMillimes, millimesSql } from "../../data/money";
import { creditNoteRecordOf, creditNoteRecordSelect, type CreditNoteRecord, type CreditNoteRecordRow } from "./creditNotes";
import { creditNoteAvailableSql, creditNoteStatusSql, creditNoteTotalSql } from "./creditNoteStatus";

export interface CreditNoteFilters {
  search: string;
  client: string;
  status: string;
  from: string;
  to: string;
}

export function emptyCreditNoteFilters(): CreditNoteFilters {
  return { search: "", client: "", status: ALL_STATUSES, from: "", to: "" };
}

export interface CreditNoteListFigures {
  total: number;
  used: number;
  refunded: number;
  available: number;
}

const TOTAL = millimesSql(creditNoteTotalSql("cn"));
const USED = millimesSql("COALESCE(cn.used_amount, 0)");
const REFUNDED = millimesSql("COALESCE(cn.refunded_amount, 0)");

// What a record works out (creditNoteRecordOf), for the filters and the footer: its amounts in
// whole millimes, and its status, the stored one or else the one of its amounts.
const LISTED_CREDIT_NOTES = creditNoteRecordSelect(`cn.created_at, ${TOTAL} AS total_millimes, ${USED} AS used_millimes,
    ${REFUNDED} AS refunded_millimes, ${creditNoteAvailableSql(TOTAL, USED, REFUNDED)} AS available_millimes,
    COALESCE(NULLIF(cn.status, ''), ${creditNoteStatusSql(TOTAL, USED, REFUNDED)}) AS shown_status,
    cn.document_number || ' ' || COALESCE(i.document_number, '') || ' ' || COALESCE(${clientDisplayNameSql}, '') AS search_text`);

export function creditNoteListSource(filters: CreditNoteFilters, executor: Executor = getDatabase()): ListSource<CreditNoteRecord, CreditNoteListFigures> {
  return listSource<CreditNoteRecord, CreditNoteListFigures>(
    {
      select: LISTED_CREDIT_NOTES,
      where: allOf(
        containsText(["search_text"], filters.search.trim()),
        containsText(["client_name"], filters.client.trim()),
        filters.status === ALL_STATUSES ? null : textEquals("shown_status", filters.status),
        dayWithin("date", filters.from, filters.to),
      ),
      order: "created_at DESC, id DESC",
      widths: ["length(document_number)", "length(client_name)", "total_millimes"],
      figures: {
        columns: `SUM(total_millimes) AS total, SUM(used_millimes) AS used, SUM(refunded_millimes) AS refunded,
          SUM(available_millimes) AS available`,
        read: (row) => ({
          total: amountOfMillimes(row.total),
          used: amountOfMillimes(row.used),
          refunded: amountOfMillimes(row.refunded),
          available: amountOfMillimes(row.available),
        }),
      },
      row: (record) => creditNoteRecordOf(record as unknown as CreditNoteRecordRow),
    },
    executor,
  );
}
