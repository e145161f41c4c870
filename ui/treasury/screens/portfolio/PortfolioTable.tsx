// The table of a portfolio view, each row with the buttons of the transitions its status allows.
// Memoised, table and rows: a list of thousands renders again only when the list changes, and a
// busy mark only in its own row, not on every dialog or history filter change of the screen.
import { memo } from "react";
import { Button, Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "../../../kit";
import type { InstrumentListRow } from "../../instruments/instruments";
import { InstrumentCells, InstrumentHeads } from "./InstrumentCells";
import { instrumentStatusLabel } from "./instrumentStatus";
import type { PortfolioViewKind } from "./PortfolioView";

export type InstrumentAction = "deposit" | "cashIn" | "clear" | "unpaid" | "settle" | "lose";

function RowActions({ row, view, busy, onOpen }: PortfolioRowProps) {
  if (view === "portefeuille") {
    return (
      <>
        <Button size="sm" variant="secondary" disabled={busy} onClick={() => onOpen("deposit", row)}>
          Vers banque
        </Button>
        <Button size="sm" variant="secondary" disabled={busy} onClick={() => onOpen("cashIn", row)}>
          Vers caisse
        </Button>
      </>
    );
  }
  if (view === "banque") {
    return (
      <>
        <Button size="sm" disabled={busy} onClick={() => onOpen("clear", row)}>
          Marquer encaissé
        </Button>
        {row.origin !== "depense" && (
          <Button size="sm" variant="destructive" disabled={busy} onClick={() => onOpen("unpaid", row)}>
            Mettre en impayé
          </Button>
        )}
      </>
    );
  }
  return (
    <>
      <Button size="sm" disabled={busy} onClick={() => onOpen("settle", row)}>
        Apurer
      </Button>
      <Button size="sm" variant="destructive" disabled={busy} onClick={() => onOpen("lose", row)}>
        Marquer en perte
      </Button>
    </>
  );
}

interface PortfolioRowProps {
  row: InstrumentListRow;
  view: PortfolioViewKind;
  busy: boolean;
  onOpen: (action: InstrumentAction, row: InstrumentListRow) => void;
}

const PortfolioRow = memo(function PortfolioRow(props: PortfolioRowProps) {
  const { row, view } = props;
  return (
    <TableRow data-instrument-id={row.id}>
      <InstrumentCells row={row} />
      {view === "banque" && <TableCell>{row.deposit_account_name || "—"}</TableCell>}
      {view !== "impayes" && <TableCell>{instrumentStatusLabel(row.status)}</TableCell>}
      <TableCell className="w-[280px]">
        <div className="flex justify-end gap-2">
          <RowActions {...props} />
        </div>
      </TableCell>
    </TableRow>
  );
});

export const PortfolioTable = memo(function PortfolioTable({
  view,
  columns,
  rows,
  loading,
  busyId,
  onOpen,
}: {
  view: PortfolioViewKind;
  columns: number;
  rows: InstrumentListRow[];
  loading: boolean;
  busyId: number | null;
  onOpen: PortfolioRowProps["onOpen"];
}) {
  return (
    <Table>
      <TableHeader>
        <TableRow>
          <InstrumentHeads />
          {view === "banque" && <TableHead>Compte dépôt</TableHead>}
          {view !== "impayes" && <TableHead>Statut</TableHead>}
          <TableHead className="w-[280px] text-right">Actions</TableHead>
        </TableRow>
      </TableHeader>
      <TableBody>
        {loading || rows.length === 0 ? (
          <TableRow>
            <TableCell colSpan={columns} className="text-center text-muted-foreground">
              {loading ? "Chargement…" : "Aucun instrument"}
            </TableCell>
          </TableRow>
        ) : (
          rows.map((row) => <PortfolioRow key={row.id} row={row} view={view} busy={busyId === row.id} onOpen={onOpen} />)
        )}
      </TableBody>
    </Table>
  );
});
