// The first page's title block: title, number and date, with the client box, the stock box or
// nothing beside them by kind.
import { formatPrintDate, stripDocumentPrefix } from "../printHelpers";
import { isStockDocumentKind, isSupplierDocumentKind, type PrintDocument, type PrintDocumentKind } from "../printDocument";
import { greyBand } from "./format";

export interface DocumentTitleBlockProps {
  doc: PrintDocument;
  kind: PrintDocumentKind;
}

function TitleLine({ doc }: { doc: PrintDocument }) {
  return (
    <div>
      <div className="flex flex-wrap items-baseline gap-[8px] text-[26px] font-bold">
        <span>{doc.title}</span>
        <span>N°</span>
        <span className="break-all">{stripDocumentPrefix(doc.document_number)}</span>
      </div>
      <div className="text-[13px]">{`Date : ${formatPrintDate(doc.date)}`}</div>
    </div>
  );
}

function BoxRow({ label, value, wide }: { label: string; value: string; wide?: boolean }) {
  return (
    <div className="flex justify-between gap-[8px] px-[8px] py-[2px]">
      <span>{label}</span>
      <span className={wide ? "max-w-[60mm] break-words text-right font-medium" : "font-medium"}>{value}</span>
    </div>
  );
}

function StockBox({ doc }: { doc: PrintDocument }) {
  const info = doc.stock_info;
  return (
    <div className="w-[88mm] shrink-0 border border-black">
      <div className={`border-b border-black px-[8px] py-[2px] font-semibold ${greyBand}`}>MOUVEMENT DE STOCK</div>
      <BoxRow label="Type :" value={doc.title} />
      <BoxRow label="Source :" value={info?.source_label || "—"} />
      {info?.warehouse ? <BoxRow label="Entrepôt :" value={info.warehouse} /> : null}
      {info?.notes ? <BoxRow label="Note :" value={info.notes} wide /> : null}
    </div>
  );
}

function ClientBox({ doc }: { doc: PrintDocument }) {
  const client = doc.client;
  const identifier = (client.identifiant ?? "").trim();
  return (
    <div className="w-[88mm] border border-black">
      <div className={`border-b border-black px-[8px] py-[2px] ${greyBand}`}>
        {"CODE CLIENT : "}
        <span className="font-bold">{client.id ?? "—"}</span>
      </div>
      <div className="px-[8px] py-[4px] text-center">
        <div className="font-semibold uppercase">{client.societe || "—"}</div>
        <div className="font-medium uppercase">{client.ville ?? ""}</div>
        <div className="text-[11.5px] uppercase">{client.pays ?? ""}</div>
      </div>
      <div className="flex justify-between gap-[8px] border-t border-black px-[8px] py-[2px] text-[11.5px]">
        <span>ID :</span>
        <span className="max-w-[70%] truncate">{identifier}</span>
      </div>
    </div>
  );
}

function OriginLine({ doc, kind }: DocumentTitleBlockProps) {
  if (!doc.origin_number) return null;
  const style = "mt-[4px] border-t border-black/20 pt-[2px]";
  if (kind === "facture-client") {
    return <div className={style}>{`${doc.origin_number} du: ${formatPrintDate(doc.bl_date || doc.date)}`}</div>;
  }
  if (kind === "facture-avoir") {
    return (
      <div className={style}>
        {"Émis depuis la facture "}
        <span className="font-semibold">{doc.origin_number}</span>
      </div>
    );
  }
  return null;
}

export function DocumentTitleBlock({ doc, kind }: DocumentTitleBlockProps) {
  if (isSupplierDocumentKind(kind)) {
    return (
      <div className="mt-[24px]">
        <TitleLine doc={doc} />
      </div>
    );
  }
  if (isStockDocumentKind(kind)) {
    return (
      <div className="mt-[24px] flex justify-between gap-[12px]">
        <TitleLine doc={doc} />
        <StockBox doc={doc} />
      </div>
    );
  }
  return (
    <div className="mt-[24px] flex justify-between gap-[12px]">
      <div className="min-w-0">
        <TitleLine doc={doc} />
        <OriginLine doc={doc} kind={kind} />
      </div>
      <div className="flex shrink-0 flex-col items-end">
        {kind === "bon-commande" && doc.delivery_date ? (
          <div className="w-[88mm] text-left text-[14px]">{`Date de livraison\u00a0\u00a0${formatPrintDate(doc.delivery_date)}`}</div>
        ) : null}
        <ClientBox doc={doc} />
      </div>
    </div>
  );
}
