// The totals box of a sales editor over the totals rule: "Sous-total HT :", "TVA :", the stamp duty
// when the document carries one, and "Total TTC :".
//
// Use: `<TotalsBox totals={editorTotals(lines, { mode: "document", stamp: TIMBRE_FISCAL_AMOUNT })} />`;
// pass `showStamp={false}` for a document without stamp duty (delivery notes), and `totalLabel` to
// name the last line otherwise. `tvaLabel` replaces the label "TVA :" and `before` is shown above
// the sub-total.
import type { ReactNode } from "react";
import { formatAmount } from "../../../data/money";
import type { DocumentTotals } from "../../services/totals";

export interface TotalsBoxProps {
  totals: DocumentTotals;
  showStamp?: boolean;
  tvaLabel?: string;
  before?: ReactNode;
  totalLabel?: string;
}

function TotalsLine({ label, amount, className }: { label: string; amount: number; className?: string }) {
  return (
    <div className="flex justify-between gap-8">
      <span>{label}</span>
      <span className={className}>{formatAmount(amount)}</span>
    </div>
  );
}

export function TotalsBox({ totals, showStamp = true, tvaLabel = "TVA :", before, totalLabel = "Total TTC :" }: TotalsBoxProps) {
  return (
    <div className="ml-auto w-80 space-y-1 rounded-md border bg-muted/40 p-3 text-sm" data-testid="totals-box">
      {before}
      <TotalsLine label="Sous-total HT :" amount={totals.subtotal} />
      <TotalsLine label={tvaLabel} amount={totals.tvaAmount} className="text-amber-700" />
      {showStamp && <TotalsLine label="Timbre Fiscal :" amount={totals.timbreFiscal} />}
      <div className="flex justify-between gap-8 border-t pt-1 text-lg font-bold">
        <span>{totalLabel}</span>
        <span className="text-blue-600">{formatAmount(totals.totalAmount)}</span>
      </div>
    </div>
  );
}
