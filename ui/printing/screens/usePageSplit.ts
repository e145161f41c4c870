// The previewed document's pages: its lines split with the capacities measured on the hidden copy
// of its blocks, each page held on its A4 sheet. The copy is measured after layout and before
// paint, and again whenever an image of the copy or of the pages has loaded: an image has no width
// until then, and a wide logo narrows the company identity beside it, which makes the header
// taller. The same once the documents' faces have loaded, since a text laid out in a stand-in font
// has other heights. `settle` waits for those faces and every image of the document, then measures
// and fits once more, so that what is printed, saved or sent is the split the preview shows.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import { flushSync } from "react-dom";
import type { CompanySettings } from "../../data/companySettings";
import { documentFacesLoaded } from "../documentFont";
import { measureBlockHeights, measureRowHeights } from "../layout/MeasuredBlocks";
import { measureRowLines, sameRowLines, type RowLines } from "../layout/rowLines";
import { fitPagesToSheet } from "../layout/sheetFit";
import { computeRowsPerPage, defaultRowsPerPage, paginateLines, rowUnitsOf, type PageSlice, type RowsPerPage } from "../pagination";
import type { PrintDocument, PrintDocumentKind, PrintLine } from "../printDocument";

export interface PageSplitInputs {
  open: boolean;
  company: CompanySettings | null;
  doc: PrintDocument | null;
  kind: PrintDocumentKind | null;
  logo: string | null;
  hasRemise: boolean;
}

export interface PageSplit {
  // No pages for a receipt, which is one page of its own.
  pages: PageSlice<PrintLine>[];
  // The lines each row was measured with, which its page draws as they are.
  rowLines: (line: PrintLine) => RowLines | undefined;
  measureRef: RefObject<HTMLDivElement | null>;
  printAreaRef: RefObject<HTMLDivElement | null>;
  settle: () => Promise<void>;
}

const sameRowsPerPage = (a: RowsPerPage, b: RowsPerPage) =>
  a.firstPageSingle === b.firstPageSingle && a.firstPageMulti === b.firstPageMulti && a.nextPage === b.nextPage && a.lastPage === b.lastPage;

// Resolves once the image has loaded or failed; at once when it already has.
function imageSettled(image: HTMLImageElement): Promise<void> {
  if (image.complete) return Promise.resolve();
  return new Promise((resolve) => {
    image.addEventListener("load", () => resolve(), { once: true });
    image.addEventListener("error", () => resolve(), { once: true });
  });
}

export function usePageSplit({ open, company, doc, kind, logo, hasRemise }: PageSplitInputs): PageSplit {
  const [rowsPerPage, setRowsPerPage] = useState<RowsPerPage>(defaultRowsPerPage);
  const [rowUnits, setRowUnits] = useState<number[]>([]);
  const [measuredLines, setMeasuredLines] = useState<RowLines[]>([]);
  const measureRef = useRef<HTMLDivElement>(null);
  const printAreaRef = useRef<HTMLDivElement>(null);

  const receipt = kind === "reglement";
  const pages = useMemo(() => (!doc || receipt ? [] : paginateLines(doc.lines, rowsPerPage, rowUnits)), [doc, receipt, rowsPerPage, rowUnits]);
  const measuring = open && company !== null && doc !== null && kind !== null && !receipt;

  // Rows per page are kept as last measured while no copy is shown.
  const measure = useCallback(() => {
    const copy = measureRef.current;
    if (!copy) return;
    const measured = computeRowsPerPage(measureBlockHeights(copy));
    setRowsPerPage((current) => (sameRowsPerPage(current, measured) ? current : measured));
    const units = rowUnitsOf(measureRowHeights(copy));
    setRowUnits((current) => (current.length === units.length && current.every((u, i) => u === units[i]) ? current : units));
    const lines = measureRowLines(copy);
    setMeasuredLines((current) => (sameRowLines(current, lines) ? current : lines));
  }, []);
  const rowLines = useMemo(() => {
    const byLine = new Map<PrintLine, RowLines>();
    doc?.lines.forEach((line, index) => {
      if (measuredLines[index]) byLine.set(line, measuredLines[index]);
    });
    return (line: PrintLine) => byLine.get(line);
  }, [doc, measuredLines]);

  const fit = useCallback(() => {
    if (printAreaRef.current) fitPagesToSheet(printAreaRef.current);
  }, []);

  const relayout = useCallback(() => {
    flushSync(measure);
    fit();
  }, [measure, fit]);

  useLayoutEffect(() => {
    if (measuring) measure();
  }, [measuring, doc, company, kind, logo, hasRemise, measure]);

  useLayoutEffect(fit, [pages, doc, company, kind, logo, fit]);

  useEffect(() => {
    if (open) void documentFacesLoaded().then(relayout);
  }, [open, relayout]);

  // Load and error events do not bubble, so they are caught on their way down. Attached after
  // every commit, before any image of it can have loaded.
  useLayoutEffect(() => {
    const roots = [measureRef.current, printAreaRef.current].filter((root) => root !== null);
    for (const root of roots) {
      root.addEventListener("load", relayout, true);
      root.addEventListener("error", relayout, true);
    }
    return () => {
      for (const root of roots) {
        root.removeEventListener("load", relayout, true);
        root.removeEventListener("error", relayout, true);
      }
    };
  });

  const settle = useCallback(async () => {
    const roots = [measureRef.current, printAreaRef.current].filter((root) => root !== null);
    await Promise.all([documentFacesLoaded(), ...roots.flatMap((root) => Array.from(root.querySelectorAll("img"), imageSettled))]);
    relayout();
  }, [relayout]);

  return { pages, rowLines, measureRef, printAreaRef, settle };
}
