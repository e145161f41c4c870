import { Card, CardContent, CardHeader, CardTitle, Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "../../../kit";
import { reportTitles, type ReportColumnType, type ReportKind, type ReportResult } from "../../services/catalogue";
import { lineCountText, pageCellText } from "./reportsPageRules";

const alignedRight = (type: ReportColumnType) => type === "currency" || type === "number";

// The report on screen under the title of the kind it was built for.
export function ReportResultCard({ kind, result }: { kind: ReportKind; result: ReportResult }) {
  const title = reportTitles[kind];
  return (
    <Card aria-label={title} role="region">
      <CardHeader className="flex flex-row items-center justify-between space-y-0">
        <CardTitle>{title}</CardTitle>
        <span className="text-sm text-muted-foreground" data-testid="report-line-count">
          {lineCountText(result.rows.length)}
        </span>
      </CardHeader>
      <CardContent className="overflow-x-auto">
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
          <TableBody>
            {result.rows.length === 0 ? (
              <TableRow>
                <TableCell colSpan={Math.max(result.columns.length, 1)} className="text-center text-muted-foreground">
                  Aucun enregistrement pour ces critères
                </TableCell>
              </TableRow>
            ) : (
              result.rows.map((row, index) => (
                <TableRow key={index}>
                  {result.columns.map((column) => (
                    <TableCell key={column.key} className={alignedRight(column.type) ? "text-right tabular-nums" : undefined}>
                      {pageCellText(kind, row[column.key], column.type)}
                    </TableCell>
                  ))}
                </TableRow>
              ))
            )}
          </TableBody>
        </Table>
      </CardContent>
    </Card>
  );
}
