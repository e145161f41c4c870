// One screen for three treasury views: the instruments of one status, each row offering the
// lifecycle transitions that apply to it behind a small dialog.
import { useCallback, useEffect, useState } from "react";
import { History } from "lucide-react";
import { toLocalIsoDate } from "../../../data/dates";
import {
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  Label,
  NativeSelect,
  Table,
  TableBody,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../../kit";
import { listBankAccounts, type BankAccount } from "../../cash/bankAccounts";
import {
  cashInstrumentAtCaisse,
  depositInstrumentToBank,
  listInstrumentsByStatus,
  markInstrumentCleared,
  markInstrumentLost,
  markInstrumentUnpaid,
  settleUnpaidInstrument,
  type InstrumentListRow,
  type InstrumentStatus,
} from "../../instruments/instruments";
import { messageOr } from "../payments/messages";
import { InstrumentCells, InstrumentHeads } from "./InstrumentCells";
import { instrumentStatusLabel } from "./instrumentStatus";
import { accountOptionLabel, ConfirmActionDialog, DateActionDialog, DepositDialog, SettlementDialog } from "./PortfolioActionDialogs";
import { emptyHistoryFilters, PortfolioHistoryDialog } from "./PortfolioHistoryDialog";
import { emptyResolvedFilters, ResolvedHistoryDialog } from "./ResolvedHistoryDialog";
import { settlementRequestOf } from "./settlement";

export type PortfolioViewKind = "portefeuille" | "banque" | "impayes";

const VIEWS: Record<PortfolioViewKind, { title: string; subtitle: string; status: InstrumentStatus; columns: number }> = {
  portefeuille: { title: "Portefeuille", subtitle: "Chèques et traites en portefeuille — à traiter.", status: "en_portefeuille", columns: 11 },
  banque: {
    title: "Instruments en banque",
    subtitle: "Instruments déposés en banque, en attente de compensation.",
    status: "en_banque",
    columns: 12,
  },
  impayes: { title: "Impayés", subtitle: "Chèques et traites au statut impayé.", status: "impaye", columns: 10 },
};

type DialogKind = "deposit" | "cashIn" | "clear" | "unpaid" | "settle" | "lose";

export function PortfolioView({ view }: { view: PortfolioViewKind }) {
  const config = VIEWS[view];
  const [rows, setRows] = useState<InstrumentListRow[]>([]);
  const [accounts, setAccounts] = useState<BankAccount[]>([]);
  const [loading, setLoading] = useState(true);
  const [accountFilter, setAccountFilter] = useState<number | null>(null);
  const [busyId, setBusyId] = useState<number | null>(null);
  const [dialog, setDialog] = useState<{ kind: DialogKind; instrument: InstrumentListRow } | null>(null);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [historyFilters, setHistoryFilters] = useState(emptyHistoryFilters);
  const [resolvedOpen, setResolvedOpen] = useState(false);
  const [resolvedFilters, setResolvedFilters] = useState(emptyResolvedFilters);

  const load = useCallback(async () => {
    setLoading(true);
    try {
      setRows(await listInstrumentsByStatus(config.status, view === "banque" ? accountFilter : null));
    } catch (failure) {
      console.error("Error loading instruments:", failure);
    } finally {
      setLoading(false);
    }
  }, [config.status, view, accountFilter]);

  useEffect(() => {
    listBankAccounts()
      .then(setAccounts)
      .catch((failure: unknown) => console.error("Error loading bank accounts:", failure));
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  // Closes the dialog, runs the action with the row marked busy, reloads after a success.
  const run = async (instrumentId: number, action: () => Promise<void>) => {
    setBusyId(instrumentId);
    setDialog(null);
    try {
      await action();
      await load();
    } catch (failure) {
      console.error("Instrument action failed:", failure);
      window.alert(messageOr(failure, "Erreur"));
    } finally {
      setBusyId((current) => (current === instrumentId ? null : current));
    }
  };

  const open = (kind: DialogKind, instrument: InstrumentListRow) => setDialog({ kind, instrument });
  const cancel = () => setDialog(null);

  const actionsOf = (row: InstrumentListRow) => {
    const disabled = busyId === row.id;
    if (view === "portefeuille") {
      return (
        <>
          <Button size="sm" variant="secondary" disabled={disabled} onClick={() => open("deposit", row)}>
            Vers banque
          </Button>
          <Button size="sm" variant="secondary" disabled={disabled} onClick={() => open("cashIn", row)}>
            Vers caisse
          </Button>
        </>
      );
    }
    if (view === "banque") {
      return (
        <>
          <Button size="sm" disabled={disabled} onClick={() => open("clear", row)}>
            Marquer encaissé
          </Button>
          {row.origin !== "depense" && (
            <Button size="sm" variant="destructive" disabled={disabled} onClick={() => open("unpaid", row)}>
              Mettre en impayé
            </Button>
          )}
        </>
      );
    }
    return (
      <>
        <Button size="sm" disabled={disabled} onClick={() => open("settle", row)}>
          Apurer
        </Button>
        <Button size="sm" variant="destructive" disabled={disabled} onClick={() => open("lose", row)}>
          Marquer en perte
        </Button>
      </>
    );
  };

  const current = dialog?.instrument;
  return (
    <div className="space-y-6 p-8">
      <div className="flex items-start justify-between">
        <div>
          <h1 className="text-3xl font-bold">{config.title}</h1>
          <p className="text-sm text-muted-foreground">{config.subtitle}</p>
        </div>
        {view === "portefeuille" && (
          <Button
            variant="outline"
            onClick={() => {
              setHistoryFilters(emptyHistoryFilters());
              setHistoryOpen(true);
            }}
          >
            <History aria-hidden="true" />
            Historique
          </Button>
        )}
        {view === "impayes" && (
          <Button
            variant="outline"
            onClick={() => {
              setResolvedFilters(emptyResolvedFilters());
              setResolvedOpen(true);
            }}
          >
            Historique
          </Button>
        )}
      </div>

      {view === "banque" && (
        <div className="max-w-sm space-y-1">
          <Label htmlFor="portfolio-account">Compte bancaire</Label>
          <NativeSelect
            id="portfolio-account"
            value={accountFilter === null ? "" : String(accountFilter)}
            onChange={(event) => setAccountFilter(event.target.value === "" ? null : Number(event.target.value))}
          >
            <option value="">Tous les comptes</option>
            {accounts.map((account) => (
              <option key={account.id} value={String(account.id)}>
                {accountOptionLabel(account)}
              </option>
            ))}
          </NativeSelect>
        </div>
      )}

      <Card>
        <CardHeader>
          <CardTitle className="text-lg">Instruments</CardTitle>
        </CardHeader>
        <CardContent>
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
                  <TableCell colSpan={config.columns} className="text-center text-muted-foreground">
                    {loading ? "Chargement…" : "Aucun instrument"}
                  </TableCell>
                </TableRow>
              ) : (
                rows.map((row) => (
                  <TableRow key={row.id} data-instrument-id={row.id}>
                    <InstrumentCells row={row} />
                    {view === "banque" && <TableCell>{row.deposit_account_name || "—"}</TableCell>}
                    {view !== "impayes" && <TableCell>{instrumentStatusLabel(row.status)}</TableCell>}
                    <TableCell className="w-[280px]">
                      <div className="flex justify-end gap-2">{actionsOf(row)}</div>
                    </TableCell>
                  </TableRow>
                ))
              )}
            </TableBody>
          </Table>
        </CardContent>
      </Card>

      {dialog?.kind === "deposit" && current && (
        <DepositDialog
          accounts={accounts}
          onCancel={cancel}
          onConfirm={(accountId) => void run(current.id, () => depositInstrumentToBank(current.id, accountId))}
        />
      )}
      {dialog?.kind === "cashIn" && current && (
        <DateActionDialog
          title="Encaissement en caisse"
          label="Date d'encaissement *"
          onCancel={cancel}
          onConfirm={(date) => void run(current.id, () => cashInstrumentAtCaisse(current.id, date))}
        />
      )}
      {dialog?.kind === "clear" && current && (
        <DateActionDialog
          title="Marquer comme encaissé"
          label="Date de valeur *"
          onCancel={cancel}
          onConfirm={(date) => void run(current.id, () => markInstrumentCleared(current.id, date))}
        />
      )}
      {dialog?.kind === "unpaid" && current && (
        <ConfirmActionDialog
          title="Mettre en impayé"
          text="Marquer cet instrument comme impayé ?"
          onCancel={cancel}
          onConfirm={() => void run(current.id, () => markInstrumentUnpaid(current.id))}
        />
      )}
      {dialog?.kind === "lose" && current && (
        <ConfirmActionDialog
          title="Marquer en perte"
          text="Marquer cet instrument en perte ?"
          onCancel={cancel}
          onConfirm={() => void run(current.id, () => markInstrumentLost(current.id, toLocalIsoDate()))}
        />
      )}
      {dialog?.kind === "settle" && current && (
        <SettlementDialog
          instrument={current}
          accounts={accounts}
          onCancel={cancel}
          onConfirm={(input) => void run(current.id, () => settleUnpaidInstrument(current.id, settlementRequestOf(input)))}
        />
      )}

      <PortfolioHistoryDialog open={historyOpen} filters={historyFilters} onFiltersChange={setHistoryFilters} onClose={() => setHistoryOpen(false)} />
      <ResolvedHistoryDialog open={resolvedOpen} filters={resolvedFilters} onFiltersChange={setResolvedFilters} onClose={() => setResolvedOpen(false)} />
    </div>
  );
}
