// A test page of the kit in the real style sheet: a date picker inside a dialog, a wide table and a
// print area.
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
  Table,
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
      <Table id="wide-table">
        <TableBody>
          <TableRow>
            {Array.from({ length: 40 }, (_, i) => (
              <TableCell key={i} className="whitespace-nowrap">
                Colonne large numéro {i}
              </TableCell>
            ))}
          </TableRow>
        </TableBody>
      </Table>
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
