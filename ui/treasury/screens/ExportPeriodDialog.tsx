import type { ReactNode } from "react";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Label } from "../../kit";
import { DatePicker } from "../../kit/datepicker/DatePicker";

export interface ExportPeriodDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  busy: boolean;
  dateFrom: string;
  dateTo: string;
  onDateFrom: (day: string) => void;
  onDateTo: (day: string) => void;
  onExport: () => void;
  // Further choices of the export, under the two days.
  children?: ReactNode;
}

// The frame of an Excel export's dialog: the period to export and the two buttons; it cannot be
// dismissed while the export runs.
export function ExportPeriodDialog({ open, onOpenChange, busy, dateFrom, dateTo, onDateFrom, onDateTo, onExport, children }: ExportPeriodDialogProps) {
  return (
    <Dialog open={open} onOpenChange={(next) => !busy && onOpenChange(next)}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Exporter vers Excel</DialogTitle>
          <DialogDescription>
            Choisissez la période à exporter. Le fichier Excel reprend les mêmes colonnes que le tableau affiché.
          </DialogDescription>
        </DialogHeader>
        <div className="grid grid-cols-2 gap-3">
          <div className="space-y-1">
            <Label htmlFor="export-date-from">Date début</Label>
            <DatePicker id="export-date-from" value={dateFrom} onChange={onDateFrom} allowClear={false} />
          </div>
          <div className="space-y-1">
            <Label htmlFor="export-date-to">Date fin</Label>
            <DatePicker id="export-date-to" value={dateTo} onChange={onDateTo} allowClear={false} />
          </div>
        </div>
        {children}
        <DialogFooter>
          <Button variant="outline" disabled={busy} onClick={() => onOpenChange(false)}>
            Annuler
          </Button>
          <Button disabled={busy} onClick={onExport}>
            {busy ? "Export en cours…" : "Exporter"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
