// The one-line header of every page after the first.
import { stripDocumentPrefix } from "../printHelpers";
import type { PrintDocument } from "../printDocument";

export interface ContinuationHeaderProps {
  doc: PrintDocument;
  pageIndex: number;
}

export function ContinuationHeader({ doc, pageIndex }: ContinuationHeaderProps) {
  return (
    <div className="flex items-baseline gap-[8px] border-b border-black/30 pb-[4px]">
      <span className="font-bold">{`${doc.title} N° ${stripDocumentPrefix(doc.document_number)}`}</span>
      <span className="text-[rgb(75_85_99)]">{`— Suite (page ${pageIndex + 1})`}</span>
    </div>
  );
}
