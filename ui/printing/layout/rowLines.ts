// The lines of each row's cells as the measured copy (MeasuredBlocks) lays them out, which the
// pages then draw as they are: every line but the last ended by a forced break, and no break of
// their own. The engines that draw the pages again (the window's print at its own zoom, the
// Chromium of the PDF conversion) measure a line some hundredths of a pixel longer or shorter than
// the preview does: enough to break a row whose line ends at its cell's edge at another word, and
// so to change the height its page was measured with.

import { rowHeightPx } from "../pagination";
import { layoutHeight, measuredRowsSelector } from "./MeasuredBlocks";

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

// The offsets in `text` where a new line begins ([] when it is one line), or null when it has no
// box (not laid out). Boxes only go down along the text, so each line's start is searched for by
// halves, first among the words' starts, then inside the word before (a long word, or one broken
// after a hyphen).
function lineStarts(text: Text, range: Range): number[] | null {
  const boxAt = (offset: number): Box | undefined => {
    range.setStart(text, offset);
    range.setEnd(text, offset + 1);
    return boxesOf(range)[0];
  };
  const below = (offset: number, line: Box) => {
    const box = boxAt(offset);
    return box !== undefined && startsBelow(box, line);
  };
  // The first offset in [from, to) whose character starts below `line`, or `to`.
  const firstBelow = (from: number, to: number, line: Box, offsetOf: (index: number) => number) => {
    while (from < to) {
      const middle = Math.floor((from + to) / 2);
      if (below(offsetOf(middle), line)) to = middle;
      else from = middle + 1;
    }
    return from;
  };

  range.selectNodeContents(text);
  const whole = boxesOf(range);
  if (whole.length === 0) return null;
  if (!whole.some((box) => startsBelow(box, whole[0]))) return [];
  const words = Array.from(text.data.matchAll(/\S+/g), (word) => ({ start: word.index, end: word.index + word[0].length }));
  let line = words.length > 0 ? boxAt(words[0].start) : undefined;
  if (!line) return [];
  const starts: number[] = [];
  let lineStart = words[0].start;
  let next = 1; // the first word that may begin a line
  for (;;) {
    const found = firstBelow(next, words.length, line, (index) => words[index].start);
    const before = words[found - 1];
    const from = Math.max(before.start, lineStart) + 1;
    let start = below(before.end - 1, line) ? firstBelow(from, before.end - 1, line, (offset) => offset) : -1;
    if (start >= 0 && isTrailingSurrogate(text.data.charCodeAt(start))) start -= 1;
    if (start < 0) {
      if (found === words.length) return starts;
      start = words[found].start;
      next = found + 1;
    }
    const box = boxAt(start);
    if (!box || start <= lineStart) return starts;
    starts.push(start);
    line = box;
    lineStart = start;
  }
}

// A row no taller than a row of one line has every cell on one line, which needs no reading.
function cellLines(cell: Element, range: Range, oneLine: boolean): CellLines | null {
  const nodes = Array.from(cell.childNodes);
  const text = nodes[0];
  if (nodes.length !== 1 || !(text instanceof Text)) return null;
  if (oneLine) return [text.data];
  const starts = lineStarts(text, range);
  if (!starts) return null;
  return [0, ...starts].map((from, index) => text.data.slice(from, starts[index]));
}

// The lines of every row of the copy's table, in document order; empty where the engine has no
// layout to read them from (a test's simulated document).
export function measureRowLines(copy: HTMLElement): RowLines[] {
  const range = copy.ownerDocument.createRange();
  if (typeof range.getClientRects !== "function") return [];
  const rows = copy.querySelectorAll<HTMLElement>(measuredRowsSelector);
  return Array.from(rows, (row) => {
    const height = layoutHeight(row);
    const oneLine = height > 0 && height <= rowHeightPx;
    return Array.from(row.children, (cell) => cellLines(cell, range, oneLine));
  });
}

export function sameRowLines(a: readonly RowLines[], b: readonly RowLines[]): boolean {
  const sameCell = (x: CellLines | null, y: CellLines | null) =>
    x === y || (x !== null && y !== null && x.length === y.length && x.every((text, i) => text === y[i]));
  return a.length === b.length && a.every((row, r) => row.length === b[r].length && row.every((cell, c) => sameCell(cell, b[r][c])));
}
