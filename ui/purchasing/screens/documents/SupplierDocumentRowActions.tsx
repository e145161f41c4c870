// The buttons of a purchase order or goods receipt row: "Voir" always, "Modifier" and "Supprimer"
// when the row may be changed.
import { Eye, Pencil, Trash2 } from "lucide-react";
import { IconButton } from "../../../kit";

/** What every row of an order or receipt list offers; one object for the whole list keeps its rows memoised. */
export interface SupplierDocumentActions<R> {
  canChange: boolean;
  edit: (id: number) => void;
  preview: (id: number) => void;
  remove: (row: R) => void;
}

export interface SupplierDocumentRowActionsProps<R extends { id: number }> {
  row: R;
  actions: SupplierDocumentActions<R>;
  canChange: boolean;
}

export function SupplierDocumentRowActions<R extends { id: number }>({ row, actions, canChange }: SupplierDocumentRowActionsProps<R>) {
  return (
    <>
      <IconButton label="Voir" onClick={() => actions.preview(row.id)}>
        <Eye aria-hidden="true" />
      </IconButton>
      {canChange && (
        <>
          <IconButton label="Modifier" onClick={() => actions.edit(row.id)}>
            <Pencil aria-hidden="true" />
          </IconButton>
          <IconButton label="Supprimer" onClick={() => actions.remove(row)}>
            <Trash2 className="text-destructive" aria-hidden="true" />
          </IconButton>
        </>
      )}
    </>
  );
}
