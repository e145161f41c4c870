// The lines table of a page, filled up with empty rows on the last page, and the closing rows of
// the document under it.
import { Fragment } from "react";
import { isStockDocumentKind, type PrintDocument, type PrintDocumentKind, type PrintLine } from "../printDocument";
import { amount3, greyBand, quantityText } from "./format";
import type { CellLines, RowLines } from "./rowLines";
import { AmountInWordsLine, TotalsBlock } from "./TotalsBlock";

export interface LinesTableProps {
  doc: PrintDocument;
  kind: PrintDocumentKind;
  lines: readonly PrintLine[];
  padToRows: number;
  showTotals: boolean;
  fillEmptyRows: boolean;
  hasRemise: boolean;
  // The lines each row's cells were measured with (rowLines.ts); a row without them wraps by itself.
  rowLines?: (line: PrintLine) => RowLines | undefined;
}

interface Column {
  header: string;
  width?: string;
  align: "text-left" | "text-center" | "text-right";
  cell: (line: PrintLine) => string;
  nowrapHeader?: boolean;
}

const creditNotice =
  "Ce document représente un crédit en faveur du client (avoir). Il pourra être attaché à une facture client ou " +
  "remboursé via Caisse / Banque / Virement / Traite.";

const codeCell = (line: PrintLine) => line.code || "—";

function columnsFor(kind: PrintDocumentKind, hasRemise: boolean): Column[] {
  if (isStockDocumentKind(kind)) {
    return [
      { header: "Code", width: "18%", align: "text-left", cell: codeCell },
      { header: "Désignation", align: "text-left", cell: (line) => line.designation },
      { header: "Qté", width: "12%", align: "text-center", cell: (line) => quantityText(line.quantity) },
    ];
  }
  const columns: Column[] = [
    { header: "Code", width: "14%", align: "text-left", cell: codeCell },
    { header: "Désignation", align: "text-left", cell: (line) => line.designation },
    { header: "Qté", width: "8%", align: "text-center", cell: (line) => quantityText(line.quantity) },
    { header: "PUHT", width: "11%", align: "text-right", cell: (line) => amount3(line.unit_price) },
  ];
  if (hasRemise) {
    columns.push({
      header: "Remise %",
      width: "11%",
      align: "text-right",
      nowrapHeader: true,
      cell: (line) => ((Number(line.remise) || 0) > 0 ? `${Number(line.remise).toFixed(2)}%` : "—"),
    });
  }
  columns.push(
    { header: "TVA %", width: "8%", align: "text-right", cell: (line) => `${Math.round(Number(line.tva_rate) || 0)}%` },
    { header: "Total HT", width: "13%", align: "text-right", cell: (line) => amount3(line.total) },
  );
  return columns;
}

// Every column but the last has a rule on its right, down the whole table.
const cellRule = (index: number, count: number) => (index < count - 1 ? "border-r border-black" : "");

// A document's header row, as the table and the measuring copy draw it.
export function tableHeaderClass(): string {
  return `${greyBand} font-semibold`;
}

function ClosingRows({ doc, kind }: { doc: PrintDocument; kind: PrintDocumentKind }) {
  if (isStockDocumentKind(kind)) {
    return (
      <div className="border-t border-black px-[8px] py-[2px] text-right">
        {"Nombre d'articles : "}
        <span className="font-semibold">{doc.lines.length}</span>
      </div>
    );
  }
  return <DocumentClosing doc={doc} kind={kind} />;
}

// The closing blocks of a priced document's last page: totals, amount in words, and the
// quotation's validity line. The credit notice is drawn apart, since it is not measured.
export function DocumentClosing({ doc, kind }: { doc: PrintDocument; kind: PrintDocumentKind }) {
  return (
    <>
      <TotalsBlock doc={doc} kind={kind} />
      <AmountInWordsLine doc={doc} kind={kind} />
      {kind === "devis" ? (
        <div className="border-t border-black px-[4px] py-[2px]">Offre valable jusqu'au : ........................................</div>
      ) : null}
    </>
  );
}

// A cell's text as it was measured: its lines, each but the last ended by a forced break.
function MeasuredCellText({ lines }: { lines: CellLines }) {
  return lines.map((text, index) => (
    <Fragment key={index}>
      {index > 0 ? <br /> : null}
      {text}
    </Fragment>
  ));
}

export function LinesTable({ doc, kind, lines, padToRows, showTotals, fillEmptyRows, hasRemise, rowLines }: LinesTableProps) {
  const columns = columnsFor(kind, hasRemise);
  const emptyRows = fillEmptyRows ? Math.max(0, padToRows - lines.length) : 0;
  return (
    <div className="flex flex-1 flex-col border border-black">
      <table className="w-full table-fixed border-collapse">
        <colgroup>
          {columns.map((column) => (
            <col key={column.header} style={column.width ? { width: column.width } : undefined} />
          ))}
        </colgroup>
        <thead>
          <tr className={`border-b border-black ${tableHeaderClass()}`}>
            {columns.map((column, index) => (
              <th
                key={column.header}
                className={`p-[4px] font-semibold ${column.align} ${column.nowrapHeader ? "whitespace-nowrap" : ""} ${cellRule(index, columns.length)}`}
              >
                {column.header}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {lines.map((line, row) => (
            <tr key={row} className="h-[25px] break-inside-avoid align-top" data-testid="print-line">
              {columns.map((column, index) => {
                const text = column.cell(line);
                const measured = rowLines?.(line)?.[index];
                const kept = measured && measured.join("") === text ? measured : null;
                return (
                  <td
                    key={column.header}
                    className={`break-words p-[4px] ${column.align} ${cellRule(index, columns.length)} ${kept ? "whitespace-nowrap" : ""}`}
                  >
                    {kept ? <MeasuredCellText lines={kept} /> : text}
                  </td>
                );
              })}
            </tr>
          ))}
          {Array.from({ length: emptyRows }, (_, row) => (
            <tr key={`empty-${row}`} className="h-[25px]">
              {columns.map((column, index) => (
                <td key={column.header} className={`p-[4px] ${cellRule(index, columns.length)}`}>
                  {"\u00a0"}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
      {/* The column rules run on down to the closing rows. */}
      <div className="flex flex-1">
        {columns.map((column, index) => (
          <div key={column.header} className={cellRule(index, columns.length)} style={column.width ? { width: column.width } : { flex: 1 }} />
        ))}
      </div>
      {showTotals ? (
        <>
          <ClosingRows doc={doc} kind={kind} />
          {kind === "facture-avoir" ? (
            <div className="border-t border-black px-[4px] py-[2px] text-[12px] italic text-[rgb(55_65_81)]">
              {creditNotice}
            </div>
          ) : null}
        </>
      ) : null}
    </div>
  );
}
