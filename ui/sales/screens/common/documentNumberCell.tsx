// The first cell of a sales list row: the document's number behind a document icon.
import { FileText } from "lucide-react";
import { TableCell } from "../../../kit";

export function DocumentNumberCell({ number }: { number: string }) {
  return (
    <TableCell>
      <span className="inline-flex items-center gap-2 font-medium">
        <FileText className="h-4 w-4 text-muted-foreground" aria-hidden="true" />
        {number}
      </span>
    </TableCell>
  );
}
