// The supplier invoice editor: the supplier document frame with the invoice's texts, its stock
// decision (asked before the save button is disabled) and its service.
import { ask } from "../../host/dialog";
import { isFreeLine, type SupplierDocumentDraft } from "../services/supplierDocumentLines";
import {
  createSupplierInvoice,
  getSupplierInvoiceForEdit,
  updateSupplierInvoice,
  type GoodsReceiptInvoicing,
  type SupplierInvoiceForEdit,
} from "../services/supplierInvoices";
import type { SupplierInvoicePrefill } from "../services/goodsReceiptInvoicing";
import { quantitiesBeyondReceipts, type InvoiceReceipts } from "../services/invoiceStockBeyondReceipts";
import { SupplierDocumentEditorDialog, type SupplierDocumentEditorBaseProps } from "./documents/SupplierDocumentEditorDialog";
import { SUPPLIER_INVOICE_TEXTS } from "./documents/supplierEditorTexts";

export interface SupplierInvoiceEditorDialogProps extends SupplierDocumentEditorBaseProps {
  prefill?: SupplierInvoicePrefill | null;
  /** The goods receipt steps, given by the caller that builds a prefill. */
  receipts?: GoodsReceiptInvoicing;
}

/** The goods receipts an invoice is made from and their supplier. */
interface MadeFrom {
  receipts: InvoiceReceipts;
  supplierId: number;
}

/**
 * Whether the invoice makes a stock entry: settled by the invoice itself, else asked. An invoice
 * made from goods receipts is asked only for what it bills beyond them (the receipts entered the
 * rest), and not at all when it was given another supplier, which the service refuses.
 */
async function decideStock(
  draft: SupplierDocumentDraft,
  editing: boolean,
  madeFrom: MadeFrom | null,
  loaded: SupplierInvoiceForEdit | null,
): Promise<boolean> {
  if (draft.lines.every(isFreeLine)) return false;
  if (madeFrom) {
    if (Number(draft.fournisseur_id) !== madeFrom.supplierId) return false;
    if ((await quantitiesBeyondReceipts(draft.lines, madeFrom.receipts)).length === 0) return false;
  }
  if (editing && loaded?.had_stock_movements) return true;
  const question = editing
    ? "Voulez-vous appliquer les mouvements de stock (entrée) pour les articles modifiés ?"
    : "Voulez-vous créer les mouvements de stock pour les articles de cette facture fournisseur ?";
  return (await ask(question, { title: "Mouvements de stock", kind: "info", okButtonLabel: "Oui", cancelButtonLabel: "Non" })) === true;
}

/** The receipts the edited or prefilled invoice is made from, or null for a direct invoice. */
function madeFromOf(editId: number | null, prefill: SupplierInvoicePrefill | null, loaded: SupplierInvoiceForEdit | null): MadeFrom | null {
  if (editId !== null) return loaded?.from_receipts ? { receipts: { invoiceId: editId }, supplierId: Number(loaded.fournisseur_id) } : null;
  if (!prefill || prefill.goods_receipt_ids.length === 0) return null;
  return { receipts: { receiptIds: prefill.goods_receipt_ids }, supplierId: Number(prefill.fournisseur_id) };
}

export function SupplierInvoiceEditorDialog({
  isOpen,
  onClose,
  onSave,
  editId = null,
  prefill = null,
  receipts,
}: SupplierInvoiceEditorDialogProps) {
  const editing = editId !== null && editId !== undefined;
  return (
    <SupplierDocumentEditorDialog<SupplierInvoiceForEdit, boolean>
      isOpen={isOpen}
      onClose={onClose}
      onSave={onSave}
      editId={editId}
      texts={SUPPLIER_INVOICE_TEXTS}
      initial={prefill}
      load={(id) => getSupplierInvoiceForEdit(id)}
      description={(loaded) => {
        if (editing) {
          return (
            <>
              Modification de la facture fournisseur.
              {loaded?.had_stock_movements ? " Les anciens mouvements de stock seront annulés puis recalculés à l'enregistrement." : ""}
            </>
          );
        }
        if (prefill) {
          return (
            <>
              Facture générée à partir de {prefill.goods_receipt_ids.length} bon(s) de réception. Saisissez la référence facture du
              fournisseur. Les bons de réception passeront à l'état « Transformé » à l'enregistrement. Aucun mouvement de stock n'est
              créé : les bons de réception l'ont déjà fait.
            </>
          );
        }
        return (
          <>
            Saisissez la référence facture du fournisseur et les achats. À l'enregistrement, vous pourrez choisir si des{" "}
            <strong>mouvements de stock (entrée)</strong> sont créés pour les articles du catalogue. Les articles libres ne génèrent
            jamais de mouvement de stock. Si les marchandises ont fait l'objet d'un bon de réception, évitez les doublons en utilisant
            « Transformer en Facture Fournisseur ».
          </>
        );
      }}
      decide={(draft, loaded) => decideStock(draft, editing, madeFromOf(editing ? editId : null, prefill, loaded), loaded)}
      submit={async (input, applyStockMovements) => {
        const record = { ...input, applyStockMovements: applyStockMovements === true };
        if (editing) await updateSupplierInvoice(editId, record);
        else await createSupplierInvoice({ ...record, goods_receipt_ids: prefill?.goods_receipt_ids ?? [] }, receipts);
      }}
    />
  );
}
