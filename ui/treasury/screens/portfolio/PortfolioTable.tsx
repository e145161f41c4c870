// The table of a portfolio view, each row with the buttons of the transitions its status allows.
// Only the rows in view are rendered; the table is memoised, so a dialog or history filter change
// of the screen renders none of them again.
import { memo } from "react";
import { Ban, CircleCheck, CircleX, HandCoins, Landmark, Wallet } from "lucide-react";
import {
  IconButton,
  Table,
  TableActionsCell,
  TableActionsHead,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../../kit";
import { LongTableBody, type LongTableRowProps } from "../../../kit/longTable";
import type { WindowedRows } from "../../../kit/useListSource";
import type { InstrumentListRow } from "../../instruments/instruments";
import { InstrumentCells, InstrumentHeads } from "./InstrumentCells";
import { instrumentStatusLabel } from "./instrumentStatus";
import type { PortfolioViewKind } from "./PortfolioView";

export type InstrumentAction = "deposit" | "cashIn" | "clear" | "unpaid" | "settle" | "lose";

function RowActions({ row, view, busy, onOpen }: RowActionsProps) {
  if (view === "portefeuille") {
    return (
      <>
        <IconButton label="Vers banque" disabled={busy} onClick={() => onOpen("deposit", row)}>
          <Landmark aria-hidden="true" />
        </IconButton>
        <IconButton label="Vers caisse" disabled={busy} onClick={() => onOpen("cashIn", row)}>
          <Wallet aria-hidden="true" />
        </IconButton>
      </>
    );
  }
  if (view === "banque") {
    return (
      <>
        <IconButton label="Marquer encaissé" disabled={busy} onClick={() => onOpen("clear", row)}>
          <CircleCheck className="text-emerald-700" aria-hidden="true" />
        </IconButton>
        {row.origin !== "depense" && (
          <IconButton label="Mettre en impayé" disabled={busy} onClick={() => onOpen("unpaid", row)}>
            <Ban className="text-destructive" aria-hidden="true" />
          </IconButton>
        )}
      </>
    );
  }
  return (
    <>
      <IconButton label="Apurer" disabled={busy} onClick={() => onOpen("settle", row)}>
        <HandCoins className="text-emerald-700" aria-hidden="true" />
      </IconButton>
      <IconButton label="Marquer en perte" disabled={busy} onClick={() => onOpen("lose", row)}>
        <CircleX className="text-destructive" aria-hidden="true" />
      </IconButton>
    </>
  );
}

interface RowActionsProps {
  row: InstrumentListRow;
  view: PortfolioViewKind;
  busy: boolean;
  onOpen: (action: InstrumentAction, row: InstrumentListRow) => void;
}

type PortfolioRowProps = RowActionsProps & LongTableRowProps;

const PortfolioRow = memo(function PortfolioRow({ row, view, busy, onOpen, ...rowProps }: PortfolioRowProps) {
  return (
    <TableRow {...rowProps} data-instrument-id={row.id}>
      <InstrumentCells row={row} />
      {view === "banque" && <TableCell>{row.deposit_account_name || "—"}</TableCell>}
      {view !== "impayes" && <TableCell>{instrumentStatusLabel(row.status)}</TableCell>}
      <TableActionsCell>
        <RowActions row={row} view={view} busy={busy} onOpen={onOpen} />
      </TableActionsCell>
    </TableRow>
  );
});

const instrumentKey = (row: InstrumentListRow) => row.id;

export const PortfolioTable = memo(function PortfolioTable({
  view,
  columns,
  list,
  loading,
  failure,
  onRetry,
  busyId,
  onOpen,
}: {
  view: PortfolioViewKind;
  columns: number;
  list: WindowedRows<InstrumentListRow>;
  loading: boolean;
  failure: string | null;
  onRetry: () => unknown;
  busyId: number | null;
  onOpen: RowActionsProps["onOpen"];
}) {
  return (
    <Table compact>
      <TableHeader>
        <TableRow>
          <InstrumentHeads />
          {view === "banque" && <TableHead>Compte dépôt</TableHead>}
          {view !== "impayes" && <TableHead>Statut</TableHead>}
          <TableActionsHead />
        </TableRow>
      </TableHeader>
      <LongTableBody
        list={list}
        rowKey={instrumentKey}
        colSpan={columns}
        failure={failure}
        onRetry={onRetry}
        loading={loading}
        loadingText="Chargement…"
        reloadShows="loading text"
        emptyText="Aucun instrument"
        renderRow={(row, _index, rowProps) => (
          <PortfolioRow row={row} {...rowProps} view={view} busy={busyId === row.id} onOpen={onOpen} />
        )}
      />
    </Table>
  );
});
