// A test page of the kit in the real style sheet: a date picker inside a dialog, a wide and long
// table with row actions, a print area, and (behind "Liste longue") a list of 20,000 rows with a
// search, a footer, a selection and a row action.
import { memo, useRef, useState } from "react";
import { createRoot } from "react-dom/client";
import "../../../ui/styles.css";
import { DatePicker } from "../../../ui/kit/datepicker/DatePicker";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
  IconButton,
  Table,
  TableActionsCell,
  TableActionsHead,
  TableBody,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../../ui/kit";
import { LongTableBody, type LongTableHandle, type LongTableRowProps } from "../../../ui/kit/longTable";
import { useFilteredRows } from "../../../ui/kit/useFilteredRows";

interface Line {
  id: number;
  label: string;
  amount: number;
}

// Every seventh row is taller: its label wraps over two lines.
const LINES: Line[] = Array.from({ length: 20_000 }, (_, index) => ({
  id: index + 1,
  label: index % 7 === 3 ? `Ligne ${index + 1} avec un libellé long qui passe à la ligne` : `Ligne ${index + 1}`,
  amount: (index % 10) + 1,
}));

const filterLines = (lines: Line[], search: string) => lines.filter((line) => line.label.includes(search));

const LineRow = memo(function LineRow({ line, onMark, ...rowProps }: { line: Line; onMark: (label: string) => void } & LongTableRowProps) {
  return (
    <TableRow {...rowProps}>
      <TableCell className={line.label.length > 20 ? "max-w-[8rem]" : undefined}>{line.label}</TableCell>
      <TableCell className="text-right">{line.amount}</TableCell>
      <TableActionsCell>
        <IconButton label={`Marquer ${line.label}`} onClick={() => onMark(line.label)}>
          ✓
        </IconButton>
      </TableActionsCell>
    </TableRow>
  );
});

function LongList() {
  const [search, setSearch] = useState("");
  const [selected, setSelected] = useState<number | null>(null);
  const [marked, setMarked] = useState("");
  const [chosen, setChosen] = useState("");
  const table = useRef<LongTableHandle>(null);
  const { shown, current } = useFilteredRows(LINES, search, filterLines);
  return (
    <div id="long-scroller" style={{ height: 600, overflowY: "auto" }}>
      <div style={{ height: 150 }}>Au-dessus de la liste</div>
      <input
        id="long-search"
        value={search}
        onChange={(event) => {
          setSearch(event.target.value);
          setSelected(null);
        }}
        onKeyDown={(event) => table.current?.keyDown(event)}
      />
      <Table id="long-table">
        <TableHeader>
          <TableRow>
            <TableHead>Libellé</TableHead>
            <TableHead className="text-right">Montant</TableHead>
            <TableActionsHead />
          </TableRow>
        </TableHeader>
        <LongTableBody
          rows={shown}
          currentRows={current}
          rowKey={(line) => line.id}
          renderRow={(line, _index, rowProps) => <LineRow line={line} onMark={setMarked} {...rowProps} />}
          colSpan={3}
          emptyText="Aucune ligne"
          selectedIndex={selected}
          onSelect={setSelected}
          onActivate={(line) => setChosen(line.label)}
          handleRef={table}
        />
      </Table>
      <p data-testid="long-footer">{`${shown.length} ligne(s), total ${shown.reduce((sum, line) => sum + line.amount, 0)}`}</p>
      <p data-testid="long-marked">{marked}</p>
      <p data-testid="long-chosen">{chosen}</p>
    </div>
  );
}

function KitPage() {
  const [date, setDate] = useState("2024-03-05");
  const [open, setOpen] = useState(false);
  const [long, setLong] = useState(false);
  if (long) return <LongList />;
  return (
    <div>
      <button id="open-long" onClick={() => setLong(true)}>
        Liste longue
      </button>
      <p id="outside">Hors de la zone imprimée</p>
      <button id="open-dialog" onClick={() => setOpen(true)}>
        Ouvrir
      </button>
      {/* Scrolls vertically as the application's main area does. */}
      <div id="scroller" style={{ height: 600, overflowY: "auto" }}>
        <Table id="wide-table">
          <TableBody>
            {Array.from({ length: 40 }, (_, row) => (
              <TableRow key={row}>
                {Array.from({ length: 40 }, (_, i) => (
                  <TableCell key={i} className="whitespace-nowrap">
                    Colonne large numéro {i}
                  </TableCell>
                ))}
                <TableActionsCell>
                  <IconButton label={`Action ${row}`} onClick={() => undefined}>
                    ✓
                  </IconButton>
                </TableActionsCell>
              </TableRow>
            ))}
          </TableBody>
        </Table>
      </div>
      <div className="fixed inset-x-10 top-10 overflow-hidden p-8 shadow-lg" style={{ maxHeight: 100 }}>
        <div className="print-area p-4">
          <div className="print-page">Page 1</div>
          <div className="print-page">Page 2</div>
        </div>
      </div>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Date</DialogTitle>
            <DialogDescription>Choisir une date</DialogDescription>
          </DialogHeader>
          <DatePicker id="date" value={date} onChange={setDate} />
          <p data-testid="value">{date}</p>
        </DialogContent>
      </Dialog>
    </div>
  );
}

createRoot(document.getElementById("root")!).render(<KitPage />);
