// One screen for three treasury views: the instruments of one status, each row offering the
// lifecycle transitions that apply to it behind a small dialog.
import { useCallback, useMemo, useState } from "react";
import { History } from "lucide-react";
import { toLocalIsoDate } from "../../../data/dates";
import { message as showMessage } from "../../../host/dialog";
import { Button, Card, CardContent, CardHeader, CardTitle, Label, NativeSelect } from "../../../kit";
import { ReadFailure } from "../../../kit/readFailure";
import { useListSource } from "../../../kit/useListSource";
import { useBankAccounts } from "../useBankAccounts";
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
import { accountOptionLabel, ConfirmActionDialog, DateActionDialog, DepositDialog, SettlementDialog } from "./PortfolioActionDialogs";
import { emptyHistoryFilters, PortfolioHistoryDialog } from "./PortfolioHistoryDialog";
import { PortfolioTable, type InstrumentAction } from "./PortfolioTable";
import { emptyResolvedFilters, ResolvedHistoryDialog } from "./ResolvedHistoryDialog";
import { settlementRequestOf } from "./settlement";
import { failureText } from "../../../host/failureText";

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

export function PortfolioView({ view }: { view: PortfolioViewKind }) {
  const config = VIEWS[view];
  const accountsRead = useBankAccounts();
  const accounts = accountsRead.value;
  const [accountFilter, setAccountFilter] = useState<number | null>(null);
  const [busyId, setBusyId] = useState<number | null>(null);
  const [dialog, setDialog] = useState<{ kind: InstrumentAction; instrument: InstrumentListRow } | null>(null);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [historyFilters, setHistoryFilters] = useState(emptyHistoryFilters);
  const [resolvedOpen, setResolvedOpen] = useState(false);
  const [resolvedFilters, setResolvedFilters] = useState(emptyResolvedFilters);

  const source = useMemo(
    () => listInstrumentsByStatus(config.status, view === "banque" ? accountFilter : null),
    [config.status, view, accountFilter],
  );
  const { list, failure, loading, reload: load } = useListSource(source, "instruments");

  // Closes the dialog, runs the action with the row marked busy, reloads after a success.
  const run = async (instrumentId: number, action: () => Promise<void>) => {
    setBusyId(instrumentId);
    setDialog(null);
    try {
      await action();
      await load();
    } catch (failure) {
      console.error("Instrument action failed:", failure);
      await showMessage(failureText(failure, "Erreur"));
    } finally {
      setBusyId((current) => (current === instrumentId ? null : current));
    }
  };

  // Stable, so that the memoised table does not render again when only a dialog or the history changes.
  const open = useCallback((kind: InstrumentAction, instrument: InstrumentListRow) => setDialog({ kind, instrument }), []);
  const cancel = () => setDialog(null);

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
          {accountsRead.failure !== null ? (
            <ReadFailure reason={accountsRead.failure} onRetry={accountsRead.reload} />
          ) : (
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
          )}
        </div>
      )}

      <Card>
        <CardHeader>
          <CardTitle className="text-lg">Instruments</CardTitle>
        </CardHeader>
        {/* Twelve columns at most: the table takes the card's side padding too. */}
        <CardContent className="px-4">
          <PortfolioTable
            view={view}
            columns={config.columns}
            list={list}
            loading={loading}
            failure={failure}
            onRetry={load}
            busyId={busyId}
            onOpen={open}
          />
        </CardContent>
      </Card>

      {dialog?.kind === "deposit" && current && (
        <DepositDialog
          accounts={accounts}
          accountsRead={accountsRead}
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
          accountsRead={accountsRead}
          onCancel={cancel}
          onConfirm={(input) => void run(current.id, () => settleUnpaidInstrument(current.id, settlementRequestOf(input)))}
        />
      )}

      <PortfolioHistoryDialog open={historyOpen} filters={historyFilters} onFiltersChange={setHistoryFilters} onClose={() => setHistoryOpen(false)} />
      <ResolvedHistoryDialog open={resolvedOpen} filters={resolvedFilters} onFiltersChange={setResolvedFilters} onClose={() => setResolvedOpen(false)} />
    </div>
  );
}
