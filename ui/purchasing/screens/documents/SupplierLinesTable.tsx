// The lines table and the totals box of the supplier document editors. How to use: give the lines
// and a removal handler; both parts show nothing while there is no line.
import { Trash2 } from "lucide-react";
import { formatAmount } from "../../../data/money";
import { Badge, Button, Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "../../../kit";
import { computeSupplierDocumentTotals, isFreeLine, type SupplierDocumentLine } from "../../services/supplierDocumentLines";

export function SupplierLinesTable({ lines, onRemove }: { lines: SupplierDocumentLine[]; onRemove: (index: number) => void }) {
  if (lines.length === 0) return null;
  const totals = computeSupplierDocumentTotals(lines);
  return (
    <div className="space-y-3">
      <Table>
        <TableHeader>
          <TableRow>
            <TableHead>Article</TableHead>
            <TableHead>Qté</TableHead>
            <TableHead>Prix achat HT</TableHead>
            <TableHead>Remise %</TableHead>
            <TableHead>TVA %</TableHead>
            <TableHead>Montant TVA</TableHead>
            <TableHead>Total HT</TableHead>
            <TableHead>Actions</TableHead>
          </TableRow>
        </TableHeader>
        <TableBody>
          {lines.map((line, index) => (
            <TableRow key={index}>
              <TableCell>
                {line.product_name}
                {isFreeLine(line) && (
                  <Badge variant="secondary" className="ml-2">
                    Libre
                  </Badge>
                )}
              </TableCell>
              <TableCell>{line.quantity}</TableCell>
              <TableCell>{formatAmount(line.unit_price)}</TableCell>
              <TableCell>{line.remise > 0 ? <Badge variant="outline">{line.remise}%</Badge> : "—"}</TableCell>
              <TableCell>{line.tva_rate}%</TableCell>
              <TableCell>{formatAmount(line.tva_amount)}</TableCell>
              <TableCell>{formatAmount(line.total)}</TableCell>
              <TableCell>
                <Button type="button" variant="ghost" size="sm" aria-label="Retirer la ligne" onClick={() => onRemove(index)}>
                  <Trash2 className="h-4 w-4" />
                </Button>
              </TableCell>
            </TableRow>
          ))}
        </TableBody>
      </Table>
      <div className="ml-auto w-64 space-y-1 rounded-md border p-3 text-sm">
        <div className="flex justify-between">
          <span>Total HT :</span>
          <span>{formatAmount(totals.subtotal)}</span>
        </div>
        <div className="flex justify-between">
          <span>TVA :</span>
          <span>{formatAmount(totals.tva_amount)}</span>
        </div>
        <div className="flex justify-between font-bold">
          <span>Total TTC :</span>
          <span>{formatAmount(totals.total_amount)}</span>
        </div>
      </div>
    </div>
  );
}
