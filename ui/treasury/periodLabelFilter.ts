// The receipts and expenses lists, read in windows: newest first (date, then id), filtered by the
// period, both days included, on the first ten characters of the date, and by the trimmed label
// search, matched literally (a "%" or "_" typed is that character), the letters A to Z whatever
// their case, as SQLite's LIKE matches them; their footer's total sums, to the millime, the amount
// of every row the filter keeps.
import type { Executor } from "../data/database";
import { likePattern, likePatternSql } from "../data/likePattern";
import { allOf, dayWithin, listSource, type ListSource, type SqlCondition } from "../data/listQuery";
import { millimesSql } from "../data/money";

export interface PeriodLabelFilter {
  dateFrom?: string | null;
  dateTo?: string | null;
  libelleSearch?: string | null;
}

/** The rows of the select whose `date` and `label` columns the filter keeps; null keeps them all. */
function periodLabelCondition(filter: PeriodLabelFilter, columns: { date: string; label: string }): SqlCondition | null {
  const search = (filter.libelleSearch ?? "").trim();
  return allOf(
    dayWithin(columns.date, filter.dateFrom ?? "", filter.dateTo ?? ""),
    search ? { sql: `${columns.label} ${likePatternSql}`, params: [likePattern(search)] } : null,
  );
}

/** The footer's total: the amounts of the rows the filter keeps. */
export interface PeriodLabelFigures {
  total: number;
}

/** The rows of `select` (with its columns date, libelle, id and `amount`) the filter keeps; the
 *  `widths` measure its other wide columns. */
export function periodLabelListSource<R>(
  select: string,
  amount: string,
  widths: string[],
  filter: PeriodLabelFilter,
  executor: Executor,
): ListSource<R, PeriodLabelFigures> {
  return listSource<R, PeriodLabelFigures>(
    {
      select,
      where: periodLabelCondition(filter, { date: "date", label: "libelle" }),
      order: "date DESC, id DESC",
      widths: ["length(libelle)", `ABS(${amount})`, ...widths],
      figures: {
        columns: `SUM(${millimesSql(`COALESCE(${amount}, 0)`)}) AS total`,
        read: (row) => ({ total: (Number(row.total) || 0) / 1000 }),
      },
    },
    executor,
  );
}
