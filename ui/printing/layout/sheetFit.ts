// Every printed page held on its A4 sheet. A page whose blocks are taller than the sheet (a title
// block with a long note, a receipt with many items) would run onto a sheet of its own in the PDF,
// which the preview does not show; its body is drawn smaller instead, just enough to fit, so that
// the preview and the PDF have the same pages and nothing is cut. Pages that fit keep their size.
import { pxPerMm } from "../pagination";
import { layoutHeight } from "./MeasuredBlocks";

// The sheet holds 291 mm between the print HTML's 3 mm margins; 3 mm are left for the PDF
// engine's own measure of the text.
export const sheetFitHeightMm = 288;
const pagePaddingMm = 8;

// The page bodies (`PageBody`) of the print area, drawn smaller where they do not fit. All are
// first read at their natural size, then scaled, so that the whole area costs one layout.
export function fitPagesToSheet(area: HTMLElement): void {
  const bodies = Array.from(area.querySelectorAll<HTMLElement>(".print-page > [data-page-body]"));
  for (const body of bodies) body.style.zoom = "";
  const limit = (sheetFitHeightMm - 2 * pagePaddingMm) * pxPerMm;
  const heights = bodies.map(layoutHeight);
  bodies.forEach((body, index) => {
    if (heights[index] > limit) body.style.zoom = String(limit / heights[index]);
  });
}
