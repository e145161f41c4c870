import { useMemo } from "react";
import { Card, CardContent, CardHeader, CardTitle, Table, TableCell, TableHead, TableHeader, TableRow } from "../../../kit";
import { LongTableBody } from "../../../kit/longTable";
import { reportTitles, type ReportColumnType, type ReportKind, type ReportResult } from "../../services/catalogue";
import { lineCountText, pageCellText } from "./reportsPageRules";

const alignedRight = (type: ReportColumnType) => type === "currency" || type === "number";

// The report on screen under the title of the kind it was built for. Its lines have no identity
// of their own: the table lists their positions, which a result never reorders. The table scrolls
// sideways in its own block; the card around it scrolls in no direction, so the rows scroll with
// the page.
export function ReportResultCard({ kind, result }: { kind: ReportKind; result: ReportResult }) {
  const title = reportTitles[kind];
  const positions = useMemo(() => result.rows.map((_row, index) => index), [result.rows]);
  return (
    <Card aria-label={title} role="region">
      <CardHeader className="flex flex-row items-center justify-between space-y-0">
        <CardTitle>{title}</CardTitle>
        <span className="text-sm text-muted-foreground" data-testid="report-line-count">
          {lineCountText(result.rows.length)}
        </span>
      </CardHeader>
      <CardContent>
        <Table>
          <TableHeader>
            <TableRow>
              {result.columns.map((column) => (
                <TableHead key={column.key} className={alignedRight(column.type) ? "text-right" : undefined}>
                  {column.header}
                </TableHead>
              ))}
            </TableRow>
          </TableHeader>
          <LongTableBody
            rows={positions}
            rowKey={(position) => position}
            colSpan={Math.max(result.columns.length, 1)}
            emptyText="Aucun enregistrement pour ces critères"
            renderRow={(position, _index, rowProps) => (
              <TableRow {...rowProps}>
                {result.columns.map((column) => (
                  <TableCell key={column.key} className={alignedRight(column.type) ? "text-right tabular-nums" : undefined}>
                    {pageCellText(kind, result.rows[position][column.key], column.type)}
                  </TableCell>
                ))}
              </TableRow>
            )}
          />
        </Table>
      </CardContent>
    </Card>
  );
}
