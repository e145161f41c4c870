import { Package } from "lucide-react";
import type { ReactNode } from "react";
import { formatAmount } from "../../../data/money";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "../../../kit";
import type { StatisticsArticleRow, StatisticsEntityRow } from "../../services/statisticsQueries";
import { longPeriodLabel, shareText, type StatisticsGroupBy, type StatisticsPeriodRow } from "./statisticsSeries";

function StatisticsTable({ headings, children, empty }: { headings: string[]; children: ReactNode[]; empty: boolean }) {
  return (
    <Table>
      <TableHeader>
        <TableRow>
          {headings.map((heading) => (
            <TableHead key={heading}>{heading}</TableHead>
          ))}
        </TableRow>
      </TableHeader>
      <TableBody>
        {empty ? (
          <TableRow>
            <TableCell colSpan={headings.length} className="text-center text-muted-foreground">
              Aucune donnée sur la période
            </TableCell>
          </TableRow>
        ) : (
          children
        )}
      </TableBody>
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
    <StatisticsTable headings={headings} empty={rows.length === 0}>
      {rows.map((row) => (
        <TableRow key={row.key}>
          <TableCell className="font-bold">{longPeriodLabel(row.key, groupBy)}</TableCell>
          <TableCell>{row.count}</TableCell>
          {!hideHtAndTva && <TableCell>{formatAmount(row.ht)}</TableCell>}
          {!hideHtAndTva && <TableCell>{formatAmount(row.tva)}</TableCell>}
          <TableCell className="font-bold">{formatAmount(row.ttc)}</TableCell>
        </TableRow>
      ))}
    </StatisticsTable>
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
    <StatisticsTable headings={headings} empty={rows.length === 0}>
      {rows.map((row) => (
        <TableRow key={row.id}>
          <NameCell name={row.name} secondary={row.secondary} />
          <TableCell>{row.count}</TableCell>
          {showHt && <TableCell>{formatAmount(row.ht)}</TableCell>}
          <TableCell className="font-bold">{formatAmount(row.ttc)}</TableCell>
          <TableCell>{shareText(row.ttc, totalTtc)}</TableCell>
        </TableRow>
      ))}
    </StatisticsTable>
  );
}

export function ArticleTable({ rows, totalHt }: { rows: StatisticsArticleRow[]; totalHt: number }) {
  return (
    <StatisticsTable headings={["Article", "Catégorie", "Quantité", "Montant HT", "% du CA"]} empty={rows.length === 0}>
      {rows.map((row) => (
        <TableRow key={row.id}>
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
      ))}
    </StatisticsTable>
  );
}
