// The nine columns every portfolio table starts with, "Type" to "Facture".
import { formatDate } from "../../../data/dates";
import { formatAmount } from "../../../data/money";
import { Badge, CodeText, TableCell, TableHead } from "../../../kit";
import type { InstrumentListRow } from "../../instruments/instruments";

type InstrumentCellsRow = Pick<
  InstrumentListRow,
  "type" | "reference" | "client_name" | "amount" | "payment_date" | "due_date" | "bank" | "ccb" | "invoice_number"
>;

export const INSTRUMENT_COLUMN_COUNT = 9;

export function InstrumentHeads() {
  return (
    <>
      <TableHead>Type</TableHead>
      <TableHead>Référence</TableHead>
      <TableHead>Client</TableHead>
      <TableHead className="text-right">Montant</TableHead>
      <TableHead>Date paiement</TableHead>
      <TableHead>Échéance</TableHead>
      <TableHead>Banque (émetteur)</TableHead>
      <TableHead>CCB</TableHead>
      <TableHead>Facture</TableHead>
    </>
  );
}

export function InstrumentCells({ row, amountClassName }: { row: InstrumentCellsRow; amountClassName?: string }) {
  return (
    <>
      <TableCell>{row.type === "check" ? <Badge variant="secondary">Chèque</Badge> : <Badge variant="outline">Traite</Badge>}</TableCell>
      <TableCell className="whitespace-nowrap font-medium">{row.reference}</TableCell>
      <TableCell>{row.client_name}</TableCell>
      <TableCell className={amountClassName ? `text-right ${amountClassName}` : "text-right"}>{formatAmount(row.amount)}</TableCell>
      <TableCell>{formatDate(row.payment_date)}</TableCell>
      <TableCell>{formatDate(row.due_date)}</TableCell>
      <TableCell>{row.bank || "—"}</TableCell>
      <TableCell>
        <CodeText text={row.ccb} />
      </TableCell>
      <TableCell className="whitespace-nowrap">{row.invoice_number || "—"}</TableCell>
    </>
  );
}
