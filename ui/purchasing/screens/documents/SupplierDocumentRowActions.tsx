// The buttons of a purchase order or goods receipt row: "Voir" always, "Modifier" and "Supprimer"
// when the row may be changed.
import { Eye, Pencil, Trash2 } from "lucide-react";
import { IconButton } from "../../../kit";

export interface SupplierDocumentRowActionsProps {
  onPreview: () => void;
  canChange: boolean;
  onEdit: () => void;
  onDelete: () => void;
}

export function SupplierDocumentRowActions({ onPreview, canChange, onEdit, onDelete }: SupplierDocumentRowActionsProps) {
  return (
    <>
      <IconButton label="Voir" onClick={onPreview}>
        <Eye aria-hidden="true" />
      </IconButton>
      {canChange && (
        <>
          <IconButton label="Modifier" onClick={onEdit}>
            <Pencil aria-hidden="true" />
          </IconButton>
          <IconButton label="Supprimer" onClick={onDelete}>
            <Trash2 className="text-destructive" aria-hidden="true" />
          </IconButton>
        </>
      )}
    </>
  );
}
