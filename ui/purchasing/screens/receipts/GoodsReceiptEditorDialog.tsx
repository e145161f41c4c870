// The goods receipt editor: the supplier document frame with the receipt's texts. It asks nothing
// about stock: the service keeps the receipt's stock entry in step with its lines.
import { createGoodsReceipt, getGoodsReceiptForEdit, updateGoodsReceipt } from "../../services/goodsReceipts";
import { SupplierDocumentEditorDialog, type SupplierDocumentEditorBaseProps } from "../documents/SupplierDocumentEditorDialog";
import { GOODS_RECEIPT_TEXTS } from "../documents/supplierEditorTexts";

export type GoodsReceiptEditorDialogProps = SupplierDocumentEditorBaseProps;

export function GoodsReceiptEditorDialog({ isOpen, onClose, onSave, editId = null }: GoodsReceiptEditorDialogProps) {
  const editing = editId !== null && editId !== undefined;
  return (
    <SupplierDocumentEditorDialog
      isOpen={isOpen}
      onClose={onClose}
      onSave={onSave}
      editId={editId}
      texts={GOODS_RECEIPT_TEXTS}
      load={(id) => getGoodsReceiptForEdit(id)}
      description={() =>
        editing ? (
          <>Modification du bon de réception. Le mouvement de stock (entrée) associé est mis à jour automatiquement.</>
        ) : (
          <>
            Saisissez la référence du bon de réception et les articles reçus. À l'enregistrement,{" "}
            <strong>un mouvement de stock (entrée)</strong> unique est généré pour les articles du catalogue. Les articles libres ne
            génèrent jamais de mouvement de stock.
          </>
        )
      }
      submit={async (input) => {
        if (editing) await updateGoodsReceipt(editId, input);
        else await createGoodsReceipt(input);
      }}
    />
  );
}
