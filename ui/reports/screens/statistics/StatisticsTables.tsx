import { Package } from "lucide-react";
import type { Key, ReactNode } from "react";
import { formatAmount } from "../../../data/money";
import { Table, TableCell, TableHead, TableHeader, TableRow } from "../../../kit";
import { LongTableBody, type LongTableRowProps } from "../../../kit/longTable";
import type { StatisticsArticleRow, StatisticsEntityRow } from "../../services/statisticsQueries";
import { longPeriodLabel, shareText, type StatisticsGroupBy, type StatisticsPeriodRow } from "./statisticsSeries";

function StatisticsTable<R>({
  headings,
  rows,
  rowKey,
  renderRow,
}: {
  headings: string[];
  rows: readonly R[];
  rowKey: (row: R) => Key;
  renderRow: (row: R, rowProps: LongTableRowProps) => ReactNode;
}) {
  return (
    <Table>
      <TableHeader>
        <TableRow>
          {headings.map((heading) => (
            <TableHead key={heading}>{heading}</TableHead>
          ))}
        </TableRow>
      </TableHeader>
      <LongTableBody
        rows={rows}
        rowKey={rowKey}
        colSpan={headings.length}
        emptyText="Aucune donnée sur la période"
        renderRow={(row, _index, rowProps) => renderRow(row, rowProps)}
      />
    </Table>
  );
}

export function GlobalTable({
  rows,
  groupBy,
  countLabel,
  hideHtAndTva,
}: {
  rows: StatisticsPeriodRow[];
  groupBy: StatisticsGroupBy;
  countLabel: string;
  hideHtAndTva: boolean;
}) {
  const headings = ["Période", countLabel, ...(hideHtAndTva ? [] : ["HT", "TVA"]), "TTC"];
  return (
    <StatisticsTable
      headings={headings}
      rows={rows}
      rowKey={(row) => row.key}
      renderRow={(row, rowProps) => (
        <TableRow {...rowProps}>
          <TableCell className="font-bold">{longPeriodLabel(row.key, groupBy)}</TableCell>
          <TableCell>{row.count}</TableCell>
          {!hideHtAndTva && <TableCell>{formatAmount(row.ht)}</TableCell>}
          {!hideHtAndTva && <TableCell>{formatAmount(row.tva)}</TableCell>}
          <TableCell className="font-bold">{formatAmount(row.ttc)}</TableCell>
        </TableRow>
      )}
    />
  );
}

function NameCell({ name, secondary }: { name: string; secondary: string | null }) {
  return (
    <TableCell>
      <span className="font-bold">{name}</span>
      {secondary ? <span className="ml-1 text-xs text-muted-foreground">— {secondary}</span> : null}
    </TableCell>
  );
}

// The entity tab (clients or suppliers) and the label tab share their rows; `showHt` and the
// headings make the difference.
export function EntityTable({
  rows,
  headings,
  showHt,
  totalTtc,
}: {
  rows: StatisticsEntityRow[];
  headings: string[];
  showHt: boolean;
  totalTtc: number;
}) {
  return (
    <StatisticsTable
      headings={headings}
      rows={rows}
      rowKey={(row) => row.id}
      renderRow={(row, rowProps) => (
        <TableRow {...rowProps}>
          <NameCell name={row.name} secondary={row.secondary} />
          <TableCell>{row.count}</TableCell>
          {showHt && <TableCell>{formatAmount(row.ht)}</TableCell>}
          <TableCell className="font-bold">{formatAmount(row.ttc)}</TableCell>
          <TableCell>{shareText(row.ttc, totalTtc)}</TableCell>
        </TableRow>
      )}
    />
  );
}

export function ArticleTable({ rows, totalHt }: { rows: StatisticsArticleRow[]; totalHt: number }) {
  return (
    <StatisticsTable
      headings={["Article", "Catégorie", "Quantité", "Montant HT", "% du CA"]}
      rows={rows}
      rowKey={(row) => row.id}
      renderRow={(row, rowProps) => (
        <TableRow {...rowProps}>
          <TableCell>
            <span className="inline-flex items-center gap-2">
              <Package className="h-4 w-4 text-muted-foreground" aria-hidden="true" />
              {row.name}
            </span>
          </TableCell>
          <TableCell>{row.category || "—"}</TableCell>
          <TableCell>{row.qty}</TableCell>
          <TableCell className="font-bold">{formatAmount(row.ht)}</TableCell>
          <TableCell>{shareText(row.ht, totalHt)}</TableCell>
        </TableRow>
      )}
    />
  );
}
