// A test page of the kit in the real style sheet: a date picker inside a dialog, a wide and long
// table with row actions, and a print area.
import { useState } from "react";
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
  TableBody,
  TableCell,
  TableRow,
} from "../../../ui/kit";

function KitPage() {
  const [date, setDate] = useState("2024-03-05");
  const [open, setOpen] = useState(false);
  return (
    <div>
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
