// The hidden copy of a document's page blocks whose heights decide how many rows fit on a page.
// It is laid out like a page but invisible (never display:none, which would give no height); each
// block sits in its own formatting context so that its margins count in its height.
import type { CompanySettings } from "../../data/companySettings";
import type { MeasuredBlockHeights, MeasuredBlock } from "../pagination";
import { isStockDocumentKind, isSupplierDocumentKind, type PrintDocument, type PrintDocumentKind } from "../printDocument";
import { ContinuationHeader } from "./ContinuationHeader";
import { DocumentHeader } from "./DocumentHeader";
import { DocumentTitleBlock } from "./DocumentTitleBlock";
import { documentText } from "./format";
import { DocumentClosing, LinesTable, tableHeaderClass } from "./LinesTable";
import { SignatureFooter } from "./SignatureFooter";

export interface MeasuredBlocksProps {
  doc: PrintDocument;
  kind: PrintDocumentKind;
  company: CompanySettings;
  logoDataUrl: string | null;
  hasRemise: boolean;
}

export const measuredBlocks: readonly MeasuredBlock[] = ["header", "doc-top", "thead", "totals", "footer", "cont-header"];

export function MeasuredBlocks({ doc, kind, company, logoDataUrl, hasRemise }: MeasuredBlocksProps) {
  return (
    <div
      aria-hidden="true"
      data-testid="measure-copy"
      className={`pointer-events-none invisible fixed left-0 top-0 z-[-1] box-border w-[210mm] bg-white p-[8mm] ${documentText}`}
    >
      <div data-measure="header" className="flow-root">
        <DocumentHeader
          company={company}
          logoSrc={logoDataUrl}
          kind={kind}
          supplier={isSupplierDocumentKind(kind) ? doc.client : undefined}
        />
      </div>
      <div data-measure="doc-top" className="flow-root">
        <DocumentTitleBlock doc={doc} kind={kind} />
      </div>
      <table data-measure="thead" className="w-full text-[13px]">
        <thead>
          <tr className={tableHeaderClass()}>
            <th className="px-[4px] py-[2px] text-left">Code</th>
            <th className="px-[4px] py-[2px] text-left">Désignation</th>
          </tr>
        </thead>
      </table>
      <div data-measure="totals" className="flow-root">
        {isStockDocumentKind(kind) ? null : <DocumentClosing doc={doc} kind={kind} />}
      </div>
      <div data-measure="footer" className="flow-root pt-[8px]">
        <SignatureFooter kind={kind} />
      </div>
      <div data-measure="cont-header" className="flow-root">
        <ContinuationHeader doc={doc} pageIndex={1} />
      </div>
      {/* Every line in the page's table, so that a row that wraps is known to be taller. */}
      <div data-measure-rows="" className="flex flex-col">
        <LinesTable doc={doc} kind={kind} lines={doc.lines} padToRows={0} showTotals={false} fillEmptyRows={false} hasRemise={hasRemise} />
      </div>
    </div>
  );
}

// The layout height of an element in CSS pixels, fractional. Layout heights ignore transforms, so
// a dialog that is still scaling in gives the page's true heights.
export function layoutHeight(element: HTMLElement): number {
  const style = getComputedStyle(element);
  const height = Number.parseFloat(style.height);
  if (!Number.isFinite(height)) return element.offsetHeight;
  if (style.boxSizing === "border-box") return height;
  const extra = ["paddingTop", "paddingBottom", "borderTopWidth", "borderBottomWidth"] as const;
  return extra.reduce((sum, key) => sum + (Number.parseFloat(style[key]) || 0), height);
}

// The heights of the blocks found in the copy; a missing block is left out (its fallback applies).
export function measureBlockHeights(copy: HTMLElement): MeasuredBlockHeights {
  const heights: MeasuredBlockHeights = {};
  for (const block of measuredBlocks) {
    const element = copy.querySelector<HTMLElement>(`[data-measure="${block}"]`);
    if (element) heights[block] = layoutHeight(element);
  }
  return heights;
}

// The rows of the copy's table, one per line of the document.
export const measuredRowsSelector = '[data-measure-rows] [data-testid="print-line"]';

// The height of each line's row in the copy's table, in document order.
export function measureRowHeights(copy: HTMLElement): number[] {
  const rows = copy.querySelectorAll<HTMLElement>(measuredRowsSelector);
  return Array.from(rows, layoutHeight);
}
