// The body of a client payment's one-page receipt, under the company header.
import { clientManagerLabel, clientNameLabel } from "../../data/clientName";
import { formatPrintDate } from "../printHelpers";
import type { PrintDocument } from "../printDocument";
import { amount3, greyBand, quantityText } from "./format";
import { receiptPaymentMethodLabel, receiptTypeLabel } from "./receiptLabels";

function ClientLine({ label, value }: { label: string; value: string }) {
  return (
    <div>
      <span className="font-medium">{label}</span> {value}
    </div>
  );
}

function DetailRow({ label, value, mono }: { label: string; value: string; mono?: boolean }) {
  return (
    <tr>
      <td className="w-[40%] px-[8px] py-[4px] font-medium">{label}</td>
      <td className={`px-[8px] py-[4px] ${mono ? "font-mono" : ""}`}>{value}</td>
    </tr>
  );
}

const boxHeading = `border-b border-black px-[8px] py-[2px] font-semibold ${greyBand}`;

export function PaymentReceipt({ doc }: { doc: PrintDocument }) {
  const client = doc.client;
  const info = doc.payment_info;
  const items = info?.order_items ?? [];
  const date = formatPrintDate(doc.date);
  return (
    <div className="mt-[16px]" data-testid="payment-receipt">
      <div className="mb-[24px] text-center">
        <div className="text-[20px] font-bold">{doc.title}</div>
        <div className="text-[11px]">{`N° ${doc.document_number}`}</div>
        <div className="text-[11px]">{`Date : ${date}`}</div>
      </div>

      <div className="mb-[24px] border border-black text-[11px]">
        <div className={boxHeading}>CLIENT</div>
        <div className="space-y-[4px] p-[8px]">
          <ClientLine label={`${clientNameLabel} :`} value={(client.societe ?? "").toUpperCase() || "—"} />
          <ClientLine label={`${clientManagerLabel} :`} value={client.nom || "—"} />
          <ClientLine label="Ville :" value={`${(client.ville ?? "").toUpperCase()} ${(client.pays ?? "").toUpperCase()}`} />
          {client.num_tel ? <ClientLine label="Tél :" value={client.num_tel} /> : null}
          {client.email ? <ClientLine label="Email :" value={client.email} /> : null}
        </div>
      </div>

      <div className="border border-black text-[11px]">
        <div className={boxHeading}>DÉTAILS DU PAIEMENT</div>
        <table className="w-full">
          <tbody>
            <DetailRow label="Date :" value={date} />
            <DetailRow label="Type :" value={receiptTypeLabel(info?.type ?? "")} />
            <DetailRow label="Mode de paiement :" value={receiptPaymentMethodLabel(info?.payment_method ?? "")} />
            {info?.invoice_number ? <DetailRow label="Facture :" value={info.invoice_number} mono /> : null}
            {info?.order_number ? <DetailRow label="Bon de commande :" value={info.order_number} mono /> : null}
            {info?.notes ? <DetailRow label="Notes :" value={info.notes} /> : null}
          </tbody>
        </table>
      </div>

      {items.length > 0 ? (
        <div className="mt-[16px] border border-black text-[11px]">
          <div className={boxHeading}>DÉTAILS DE LA COMMANDE</div>
          <table className="w-full border-collapse">
            <thead>
              <tr className="border-b border-black bg-[rgb(249_250_251)] font-semibold">
                <th className="border-r border-black px-[8px] py-[2px] text-left">Article</th>
                <th className="w-[12%] border-r border-black px-[8px] py-[2px] text-center">Qté</th>
                <th className="w-[15%] border-r border-black px-[8px] py-[2px] text-right">P.U. HT</th>
                <th className="w-[15%] px-[8px] py-[2px] text-right">Total HT</th>
              </tr>
            </thead>
            <tbody>
              {items.map((item, index) => (
                <tr key={index}>
                  <td className="border-r border-black px-[8px] py-[2px]">{item.product_name}</td>
                  <td className="border-r border-black px-[8px] py-[2px] text-center">{quantityText(item.quantity)}</td>
                  <td className="border-r border-black px-[8px] py-[2px] text-right">{amount3(item.unit_price)}</td>
                  <td className="px-[8px] py-[2px] text-right">{amount3(item.total)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      ) : null}

      <div className="mt-[24px] border-2 border-black p-[12px] text-center">
        <div className="mb-[4px] text-[11px] font-medium">MONTANT PAYÉ</div>
        <div className="text-[24px] font-bold">{`${amount3(info?.amount)} TND`}</div>
      </div>

      <div className="mx-auto mt-[32px] w-1/2 text-center text-[11px]">
        <div className="mb-[32px] font-medium">Cachet et signature de l&apos;entreprise</div>
        <div className="mx-auto w-3/4 border-t border-black" />
      </div>
    </div>
  );
}
