// One printed A4 page of a paginated document.
import type { ReactNode } from "react";
import type { CompanySettings } from "../../data/companySettings";
import type { PageSlice } from "../pagination";
import { isSupplierDocumentKind, type PrintDocument, type PrintDocumentKind, type PrintLine } from "../printDocument";
import { ContinuationHeader } from "./ContinuationHeader";
import { DocumentHeader } from "./DocumentHeader";
import { DocumentTitleBlock } from "./DocumentTitleBlock";
import { documentText } from "./format";
import { LinesTable, type LinesTableProps } from "./LinesTable";
import { SignatureFooter } from "./SignatureFooter";

// The page geometry; on screen the page also has a frame, a shadow and a gap below, which the
// print HTML takes off (the gap is dropped below the last page here already). The frame is an
// outline, drawn outside the page: a border would take its width from the page's content, whose
// lines would then wrap earlier than on paper and in the measured copy.
export const printPageClass = `print-page box-border flex w-[210mm] min-h-[277mm] flex-col bg-white p-[8mm] ${documentText} outline outline-1 outline-black shadow-sm`;

// A page's content in one box, which is drawn smaller when it does not fit on its sheet
// (sheetFit.ts).
export function PageBody({ children }: { children: ReactNode }) {
  return (
    <div data-page-body="" className="flex flex-1 flex-col">
      {children}
    </div>
  );
}

export interface PrintPageProps {
  pageSlice: PageSlice<PrintLine>;
  doc: PrintDocument;
  kind: PrintDocumentKind;
  company: CompanySettings;
  logoDataUrl: string | null;
  hasRemise: boolean;
  rowLines?: LinesTableProps["rowLines"];
}

export function PrintPage({ pageSlice, doc, kind, company, logoDataUrl, hasRemise, rowLines }: PrintPageProps) {
  const { lines, padToRows, isLastPage, pageIndex } = pageSlice;
  return (
    <div className={`${printPageClass} ${isLastPage ? "" : "mb-4"}`} data-testid="print-page">
      <PageBody>
        {pageIndex === 0 ? (
          <>
            <DocumentHeader
              company={company}
              logoSrc={logoDataUrl}
              kind={kind}
              supplier={isSupplierDocumentKind(kind) ? doc.client : undefined}
            />
            <DocumentTitleBlock doc={doc} kind={kind} />
          </>
        ) : (
          <ContinuationHeader doc={doc} pageIndex={pageIndex} />
        )}
        <div className="mt-[12px] flex flex-1 flex-col">
          <LinesTable
            doc={doc}
            kind={kind}
            lines={lines}
            padToRows={padToRows}
            showTotals={isLastPage}
            fillEmptyRows={isLastPage}
            hasRemise={hasRemise}
            rowLines={rowLines}
          />
        </div>
        {isLastPage ? (
          <div className="mt-auto pt-[8px]">
            <SignatureFooter kind={kind} />
          </div>
        ) : null}
      </PageBody>
    </div>
  );
}
