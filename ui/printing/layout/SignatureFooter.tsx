// The last page's footer: the delivery lines and the client's signature for a delivery note, a
// single signature line otherwise.
import type { PrintDocumentKind } from "../printDocument";

export function SignatureFooter({ kind }: { kind: PrintDocumentKind }) {
  if (kind === "bon-livraison") {
    return (
      <div className="grid grid-cols-2 gap-[12px]">
        <div>
          <div>Livré par : ....................................</div>
          <div>Date : ..........................................</div>
          <div>Numéro de série du voiture: ....................</div>
        </div>
        <div className="flex items-end justify-end">Signature et cachet du client</div>
      </div>
    );
  }
  return <div className="text-center font-medium">Signature et cachet</div>;
}
