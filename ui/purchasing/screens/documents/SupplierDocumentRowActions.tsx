// The buttons of a purchase order or goods receipt row: "Voir" always, "Modifier" and "Supprimer"
// when the row may be changed.
import { Eye, Pencil, Trash2 } from "lucide-react";
import { Button } from "../../../kit";

export interface SupplierDocumentRowActionsProps {
  onPreview: () => void;
  canChange: boolean;
  onEdit: () => void;
  onDelete: () => void;
}

export function SupplierDocumentRowActions({ onPreview, canChange, onEdit, onDelete }: SupplierDocumentRowActionsProps) {
  return (
    <div className="flex flex-wrap gap-1">
      <Button type="button" size="sm" variant="outline" onClick={onPreview}>
        <Eye />
        Voir
      </Button>
      {canChange && (
        <>
          <Button type="button" size="sm" variant="outline" onClick={onEdit}>
            <Pencil />
            Modifier
          </Button>
          <Button type="button" size="sm" variant="outline" onClick={onDelete}>
            <Trash2 />
            Supprimer
          </Button>
        </>
      )}
    </div>
  );
}
