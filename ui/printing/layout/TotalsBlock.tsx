// The closing figures of a priced document, and its total written out in words.
import { amountInFrenchWords } from "../amountInWords";
import type { PrintDocument, PrintDocumentKind } from "../printDocument";
import { amount3 } from "./format";

export interface TotalsBlockProps {
  doc: PrintDocument;
  kind: PrintDocumentKind;
}

function TotalRow({ label, value, className = "", valueClassName = "font-medium" }: {
  label: string;
  value: number | undefined;
  className?: string;
  valueClassName?: string;
}) {
  return (
    <div className={`col-span-full grid grid-cols-subgrid ${className}`}>
      <span className="col-start-2 text-right">{label}</span>
      <span className={`whitespace-nowrap text-right tabular-nums ${valueClassName}`}>{amount3(value)}</span>
    </div>
  );
}

export function TotalsBlock({ doc, kind }: TotalsBlockProps) {
  const credit = kind === "facture-avoir" ? doc.avoir_info : undefined;
  return (
    // The figures share one column, 88 px wide or as wide as the widest of them, so that every
    // amount prints whole; each row's rule spans the block.
    <div
      className="grid grid-cols-[1fr_auto_minmax(88px,max-content)] gap-x-[8px] border-t border-black py-[4px] pr-[8px]"
      data-testid="totals-block"
    >
      <TotalRow label="Total HT :" value={doc.total_ht} />
      <TotalRow label="TVA :" value={doc.tva_amount} />
      {kind === "facture-client" ? <TotalRow label="Timbre :" value={doc.timbre_fiscal ?? 0} /> : null}
      <TotalRow label="Total TTC :" value={doc.total_ttc} className="border-t border-black/30 font-bold" valueClassName="font-bold" />
      {credit ? (
        <>
          <TotalRow label="Montant utilisé (attaché) :" value={credit.montant_utilise} className="text-[rgb(29_78_216)]" />
          <TotalRow label="Montant remboursé :" value={credit.montant_rembourse} className="text-[rgb(29_78_216)]" />
          <TotalRow
            label="Crédit disponible :"
            value={credit.montant_disponible}
            className="border-t border-black/30 font-bold text-[rgb(4_120_87)]"
            valueClassName="font-bold"
          />
        </>
      ) : null}
    </div>
  );
}

const amountInWordsPhrases: Partial<Record<PrintDocumentKind, string>> = {
  devis: "Arrêté le présent devis à la somme de :",
  "bon-commande": "Arrêté le présent bon de commande à la somme de :",
  "bon-livraison": "Arrêté le présent bon de livraison à la somme de :",
  "facture-client": "Arrêté la présente facture à la somme de :",
  "facture-fournisseur": "Arrêté la présente facture à la somme de :",
  "bon-commande-fournisseur": "Arrêté le présent bon de commande à la somme de :",
  "bon-reception": "Arrêté le présent bon de réception à la somme de :",
};

// Whether the kind closes with its total in words (credit notes, receipts and stock documents do not).
export function hasAmountInWords(kind: PrintDocumentKind): boolean {
  return amountInWordsPhrases[kind] !== undefined;
}

export function AmountInWordsLine({ doc, kind }: TotalsBlockProps) {
  const phrase = amountInWordsPhrases[kind];
  if (phrase === undefined) return null;
  return (
    <div className="border-t border-black px-[4px] py-[2px]">
      {`${phrase} `}
      <span className="font-semibold">{amountInFrenchWords(doc.total_ttc)}</span>
    </div>
  );
}
