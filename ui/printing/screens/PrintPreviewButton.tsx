// The row action that opens a document's print preview.
import { Printer } from "lucide-react";
import { IconButton } from "../../kit";

export function PrintPreviewButton({ onClick }: { onClick: () => void }) {
  return (
    <IconButton label="Voir / Imprimer" onClick={onClick}>
      <Printer aria-hidden="true" />
    </IconButton>
  );
}
