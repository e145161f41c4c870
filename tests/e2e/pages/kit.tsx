// A test page of the kit in the real style sheet: a date picker inside a dialog, a message box of a
// long text, a wide and long table with row actions, a print area, (behind "Liste longue") a list of 20,000 rows with a
// search, a footer, a selection and a row action, and (behind "Cinq ans de factures") a list page of
// 50,000 rows without a selection, as five years of invoices fill one.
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
import { showMessageBox } from "../../../ui/kit/messageBox";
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

interface Book {
  id: number;
  number: string;
  client: string;
  date: string;
  status: string;
  amount: string;
  credited: boolean;
}

// The first rows, those measured first, are the newest: short client names on one line and small
// amounts. The older rows below name their clients in full, bill larger amounts, and most of them
// carry a second line under their number: they are taller than the first rows, and their columns
// would be wider.
const BOOKS: Book[] = Array.from({ length: 50_000 }, (_, index) => ({
  id: index + 1,
  number: `FC-${String(50_000 - index).padStart(5, "0")}`,
  client: index < 2_000 ? `Client ${(index % 300) + 1}` : `Société Méditerranéenne de Distribution et de Services ${(index % 300) + 1}`,
  date: `${String((index % 28) + 1).padStart(2, "0")}/${String((index % 12) + 1).padStart(2, "0")}/2024`,
  status: index % 3 === 0 ? "Payée" : index % 3 === 1 ? "Partiellement payée" : "Non payée",
  amount: index < 2_000 ? `${(index % 900) + 100},000` : `${(index % 900) + 100} ${String(index % 1000).padStart(3, "0")},000`,
  credited: index >= 2_000 && index % 5 !== 0,
}));

const BookRow = memo(function BookRow({ book, ...rowProps }: { book: Book } & LongTableRowProps) {
  return (
    <TableRow {...rowProps}>
      <TableCell className="font-mono">
        {book.number}
        {book.credited && <div className="text-xs text-muted-foreground">Avoir lié</div>}
      </TableCell>
      <TableCell>{book.client}</TableCell>
      <TableCell>{book.date}</TableCell>
      <TableCell>{book.status}</TableCell>
      <TableCell className="text-right">{book.amount}</TableCell>
      <TableActionsCell>
        <IconButton label={`Voir ${book.number}`} onClick={() => undefined}>
          ✓
        </IconButton>
      </TableActionsCell>
    </TableRow>
  );
});

// Scrolls as the application's main area does, with the page's heading and a search field above
// the table and its footer below; the sidebar stands beside it.
function BookList() {
  return (
    <div style={{ display: "flex" }}>
      <p id="book-sidebar" style={{ width: 200 }}>
        Menu
      </p>
      <div id="book-scroller" style={{ width: 700, height: 700, overflowY: "auto" }}>
        <h1 style={{ height: 160 }}>Factures Clients</h1>
        <input id="book-search" defaultValue="Client" />
        <Table id="book-table">
          <TableHeader>
            <TableRow>
              <TableHead>Numéro</TableHead>
              <TableHead>Client</TableHead>
              <TableHead>Date</TableHead>
              <TableHead>Statut</TableHead>
              <TableHead className="text-right">Total TTC</TableHead>
              <TableActionsHead />
            </TableRow>
          </TableHeader>
          <LongTableBody
            rows={BOOKS}
            rowKey={(book) => book.id}
            renderRow={(book, _index, rowProps) => <BookRow book={book} {...rowProps} />}
            colSpan={6}
            emptyText="Aucune facture"
          />
        </Table>
        <p data-testid="book-footer" style={{ height: 60 }}>{`${BOOKS.length} facture(s) trouvée(s)`}</p>
      </div>
    </div>
  );
}

function KitPage() {
  const [date, setDate] = useState("2024-03-05");
  const [open, setOpen] = useState(false);
  const [long, setLong] = useState(false);
  const [books, setBooks] = useState(false);
  const [answer, setAnswer] = useState("");
  if (long) return <LongList />;
  if (books) return <BookList />;
  return (
    <div>
      <button id="open-long" onClick={() => setLong(true)}>
        Liste longue
      </button>
      <button id="open-books" onClick={() => setBooks(true)}>
        Cinq ans de factures
      </button>
      <p id="outside">Hors de la zone imprimée</p>
      <button id="open-dialog" onClick={() => setOpen(true)}>
        Ouvrir
      </button>
      <button
        id="open-box"
        onClick={() =>
          void showMessageBox({
            title: "Fichiers endommagés",
            message: Array.from({ length: 30 }, (_, index) => `Fichier ${index + 1} : la page ${index + 2} est illisible.`).join("\n"),
            kind: "warning",
            okLabel: "Continuer",
            cancelLabel: "Arrêter",
          }).then((confirmed) => setAnswer(confirmed ? "oui" : "non"))
        }
      >
        Message
      </button>
      <p data-testid="box-answer">{answer}</p>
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
