// The lines table of a sales editor: article, quantity, price, remise, TVA, line total and, unless
// the lines are locked, a trash button that removes the line without asking.
//
// Use: `{lines.length > 0 && <LinesTable lines={lines} onRemove={locked ? undefined : removeLine} />}`;
// without `onRemove` the trash buttons are not shown. `showTvaAmount` adds the column "Montant TVA"
// (each line's TVA rounded on its own), `showServiceTag` the tag "Service" after a service's name.
import { Trash2 } from "lucide-react";
import { formatAmount } from "../../../data/money";
import { computeDocumentTotals } from "../../services/totals";
import { Button, Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "../../../kit";
import type { EditorLine } from "./editorLines";

export interface LinesTableProps {
  lines: EditorLine[];
  onRemove?: (index: number) => void;
  showTvaAmount?: boolean;
  showServiceTag?: boolean;
}

export function LinesTable({ lines, onRemove, showTvaAmount = false, showServiceTag = false }: LinesTableProps) {
  const lineTvas = showTvaAmount ? computeDocumentTotals(lines, { stamp: 0, mode: "line", givenLineTotals: true }).lineTvas : [];
  return (
    <Table aria-label="Lignes">
      <TableHeader>
        <TableRow>
          <TableHead>Article</TableHead>
          <TableHead>Qté</TableHead>
          <TableHead>Prix HT</TableHead>
          <TableHead>Remise %</TableHead>
          <TableHead>TVA %</TableHead>
          {showTvaAmount && <TableHead>Montant TVA</TableHead>}
          <TableHead>Total HT</TableHead>
          <TableHead>Actions</TableHead>
        </TableRow>
      </TableHeader>
      <TableBody>
        {lines.map((line, index) => (
          <TableRow key={index}>
            <TableCell>
              {line.product_name}
              {showServiceTag && line.is_service && (
                <span className="ml-2 rounded bg-violet-100 px-1.5 py-0.5 text-xs text-violet-700">Service</span>
              )}
            </TableCell>
            <TableCell>{line.quantity}</TableCell>
            <TableCell>{formatAmount(line.unit_price)}</TableCell>
            <TableCell>
              {line.remise > 0 ? (
                <span className="rounded-full bg-rose-100 px-2 py-0.5 text-xs text-rose-700">{`${line.remise}%`}</span>
              ) : (
                "—"
              )}
            </TableCell>
            <TableCell>
              <span className="rounded-full bg-blue-100 px-2 py-0.5 text-xs text-blue-700">{`${line.tva_rate}%`}</span>
            </TableCell>
            {showTvaAmount && <TableCell className="text-amber-700">{formatAmount(lineTvas[index])}</TableCell>}
            <TableCell>{formatAmount(line.total)}</TableCell>
            <TableCell>
              {onRemove && (
                <Button type="button" variant="ghost" size="icon" aria-label="Retirer la ligne" onClick={() => onRemove(index)}>
                  <Trash2 className="text-destructive" aria-hidden="true" />
                </Button>
              )}
            </TableCell>
          </TableRow>
        ))}
      </TableBody>
    </Table>
  );
}
