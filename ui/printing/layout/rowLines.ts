// The lines of each row's cells as the measured copy (MeasuredBlocks) lays them out, which the
// pages then draw as they are: every line but the last ended by a forced break, and no break of
// their own. The engines that draw the pages again (the window's print at its own zoom, the
// Chromium of the PDF conversion) measure a line some hundredths of a pixel longer or shorter than
// the preview does: enough to break a row whose line ends at its cell's edge at another word, and
// so to change the height its page was measured with.

import { measuredRowsSelector } from "./MeasuredBlocks";

// A cell's text cut where it goes on to a new line.
export type CellLines = readonly string[];
// The lines of a row's cells, by column; null where a cell was not laid out as one text.
export type RowLines = readonly (CellLines | null)[];

interface Box {
  top: number;
  bottom: number;
}

// A piece of text whose top is below the middle of the current line's first piece starts a line.
function startsBelow(piece: Box, line: Box): boolean {
  return piece.top > (line.top + line.bottom) / 2;
}

function boxesOf(range: Range): DOMRect[] {
  return Array.from(range.getClientRects()).filter((box) => box.width > 0 || box.height > 0);
}

function isTrailingSurrogate(code: number): boolean {
  return code >= 0xdc00 && code <= 0xdfff;
}

// The offsets in `text` where a new line begins, or null when it has no box (not laid out).
function lineStarts(text: Text, range: Range): number[] | null {
  const starts: number[] = [];
  let line: Box | undefined;
  for (const word of text.data.matchAll(/\S+/g)) {
    const start = word.index;
    const end = start + word[0].length;
    range.setStart(text, start);
    range.setEnd(text, end);
    const boxes = boxesOf(range);
    if (boxes.length === 0) continue;
    if (line && startsBelow(boxes[0], line)) starts.push(start);
    line = boxes[0];
    if (!boxes.some((box) => startsBelow(box, boxes[0]))) continue;
    // Broken inside the word (a long word, or after a hyphen): the characters that begin a line.
    for (let offset = start + 1; offset < end; offset++) {
      if (isTrailingSurrogate(text.data.charCodeAt(offset))) continue;
      range.setStart(text, offset);
      range.setEnd(text, offset + 1);
      const box = boxesOf(range)[0] as DOMRect | undefined;
      if (!box || !startsBelow(box, line)) continue;
      starts.push(offset);
      line = box;
    }
  }
  return line ? starts : null;
}

function cellLines(cell: Element, range: Range): CellLines | null {
  const nodes = Array.from(cell.childNodes);
  const text = nodes[0];
  if (nodes.length !== 1 || !(text instanceof Text)) return null;
  const starts = lineStarts(text, range);
  if (!starts) return null;
  return [0, ...starts].map((from, index) => text.data.slice(from, starts[index]));
}

// The lines of every row of the copy's table, in document order; empty where the engine has no
// layout to read them from (a test's simulated document).
export function measureRowLines(copy: HTMLElement): RowLines[] {
  const range = copy.ownerDocument.createRange();
  if (typeof range.getClientRects !== "function") return [];
  const rows = copy.querySelectorAll(measuredRowsSelector);
  return Array.from(rows, (row) => Array.from(row.children, (cell) => cellLines(cell, range)));
}

export function sameRowLines(a: readonly RowLines[], b: readonly RowLines[]): boolean {
  const sameCell = (x: CellLines | null, y: CellLines | null) =>
    x === y || (x !== null && y !== null && x.length === y.length && x.every((text, i) => text === y[i]));
  return a.length === b.length && a.every((row, r) => row.length === b[r].length && row.every((cell, c) => sameCell(cell, b[r][c])));
}
