// The supplier purchase order editor: the supplier document frame with the order's texts; an order
// makes no stock entry and the editor leaves its status alone.
import { createSupplierPurchaseOrder, getSupplierPurchaseOrderForEdit, updateSupplierPurchaseOrder } from "../../services/supplierPurchaseOrders";
import { SupplierDocumentEditorDialog, type SupplierDocumentEditorBaseProps } from "../documents/SupplierDocumentEditorDialog";
import { SUPPLIER_PURCHASE_ORDER_TEXTS } from "../documents/supplierEditorTexts";

export type SupplierPurchaseOrderEditorDialogProps = SupplierDocumentEditorBaseProps;

export function SupplierPurchaseOrderEditorDialog({ isOpen, onClose, onSave, editId = null }: SupplierPurchaseOrderEditorDialogProps) {
  return (
    <SupplierDocumentEditorDialog
      isOpen={isOpen}
      onClose={onClose}
      onSave={onSave}
      editId={editId}
      texts={SUPPLIER_PURCHASE_ORDER_TEXTS}
      load={(id) => getSupplierPurchaseOrderForEdit(id)}
      description={() => <>Saisissez la référence du bon de commande et les articles commandés. Aucun mouvement de stock n'est généré.</>}
      submit={async (input) => {
        if (editId !== null && editId !== undefined) await updateSupplierPurchaseOrder(editId, input);
        else await createSupplierPurchaseOrder(input);
      }}
    />
  );
}
