import { useCallback, useMemo, useState } from "react";
import { toLocalIsoDate } from "../../../data/dates";
import { Label, NativeSelect } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { ReadFailure } from "../../../kit/readFailure";
import { useRead } from "../../../kit/useRead";
import { useBankAccounts } from "../useBankAccounts";
import { buildAllBanksStatement, buildBankStatement, buildCaisseStatement, type StatementResult } from "../../statements/statements";
import { StatementExportButton } from "./StatementExport";
import { StatementTable } from "./StatementTable";

// The first day of the current local month, "YYYY-MM-DD".
export function firstDayOfCurrentMonth(): string {
  return `${toLocalIsoDate().slice(0, 8)}01`;
}

// A page's statement, rebuilt whenever `build` changes (its period, its account) or `refresh`
// runs; a build overtaken meanwhile is dropped. `build` null clears the statement.
function useStatement(build: (() => Promise<StatementResult>) | null) {
  const read = useCallback(async () => (build ? build() : null), [build]);
  const { value, failure, loading, reload } = useRead<StatementResult | null>(read, null, "the statement");
  const refresh = useCallback(() => void reload(), [reload]);
  return { result: build ? value : null, failure: build ? failure : null, loading: build !== null && loading, refresh };
}

// A page's period: from the first day of the current month to today.
function usePeriod() {
  const [dateFrom, setDateFrom] = useState<string>(firstDayOfCurrentMonth);
  const [dateTo, setDateTo] = useState<string>(() => toLocalIsoDate());
  return { dateFrom, dateTo, setDateFrom, setDateTo };
}

function PeriodFields({
  idPrefix,
  dateFrom,
  dateTo,
  onDateFrom,
  onDateTo,
}: {
  idPrefix: string;
  dateFrom: string;
  dateTo: string;
  onDateFrom: (day: string) => void;
  onDateTo: (day: string) => void;
}) {
  return (
    <>
      <div className="space-y-1">
        <Label htmlFor={`${idPrefix}-from`}>Du</Label>
        <DatePicker id={`${idPrefix}-from`} value={dateFrom} onChange={onDateFrom} allowClear={false} />
      </div>
      <div className="space-y-1">
        <Label htmlFor={`${idPrefix}-to`}>Au</Label>
        <DatePicker id={`${idPrefix}-to`} value={dateTo} onChange={onDateTo} allowClear={false} />
      </div>
    </>
  );
}

const FILTER_BAR = "flex flex-wrap items-end gap-4";

export function CaisseStatementPage() {
  const { dateFrom, dateTo, setDateFrom, setDateTo } = usePeriod();
  const build = useCallback(() => buildCaisseStatement(dateFrom, dateTo), [dateFrom, dateTo]);
  const { result, failure, loading, refresh } = useStatement(build);
  return (
    <div className="p-8">
      <StatementTable
        title="Relevé de caisse"
        subtitle="Mouvements de trésorerie affectant la caisse (espèces, transferts, encaissements d'instruments)."
        result={result}
        loading={loading}
        failure={failure}
        showCcbColumn={false}
        manualScope="caisse"
        onRefresh={refresh}
      >
        <div className={FILTER_BAR}>
          <PeriodFields idPrefix="releve-caisse" dateFrom={dateFrom} dateTo={dateTo} onDateFrom={setDateFrom} onDateTo={setDateTo} />
          <StatementExportButton kind="caisse" dateFrom={dateFrom} dateTo={dateTo} />
        </div>
      </StatementTable>
    </div>
  );
}

export function BankStatementPage() {
  const accountsRead = useBankAccounts();
  const accounts = accountsRead.value;
  const [account, setAccount] = useState<number | "">("");
  const { dateFrom, dateTo, setDateFrom, setDateTo } = usePeriod();
  const build = useMemo(
    () => (account === "" ? null : () => buildBankStatement(account, dateFrom, dateTo)),
    [account, dateFrom, dateTo],
  );
  const { result, failure, loading, refresh } = useStatement(build);
  return (
    <div className="space-y-4 p-8">
      <StatementTable
        title="Relevé par CCB"
        subtitle="Mouvements du compte bancaire sélectionné uniquement."
        result={result}
        loading={loading}
        failure={failure}
        showCcbColumn={false}
        manualScope="bank"
        manualBankId={account}
        banks={accounts}
        onRefresh={refresh}
      >
        <div className={FILTER_BAR}>
          <div className="space-y-1">
            <Label htmlFor="releve-ccb-account">Compte bancaire (CCB)</Label>
            <NativeSelect
              id="releve-ccb-account"
              value={account === "" ? "" : String(account)}
              onChange={(event) => setAccount(event.target.value === "" ? "" : Number(event.target.value))}
            >
              <option value="">Sélectionner un compte…</option>
              {accounts.map((bank) => (
                <option key={bank.id} value={String(bank.id)}>
                  {`${bank.bank_name} — ${bank.account_name}`}
                </option>
              ))}
            </NativeSelect>
          </div>
          <PeriodFields idPrefix="releve-ccb" dateFrom={dateFrom} dateTo={dateTo} onDateFrom={setDateFrom} onDateTo={setDateTo} />
          <StatementExportButton kind="par-ccb" dateFrom={dateFrom} dateTo={dateTo} bankId={account} />
        </div>
        {accountsRead.failure !== null && <ReadFailure reason={accountsRead.failure} onRetry={accountsRead.reload} />}
      </StatementTable>
      {account === "" && <p className="text-muted-foreground">Choisissez un compte bancaire pour afficher le relevé.</p>}
    </div>
  );
}

export function AllBanksStatementPage() {
  const accountsRead = useBankAccounts();
  const accounts = accountsRead.value;
  const { dateFrom, dateTo, setDateFrom, setDateTo } = usePeriod();
  const build = useCallback(() => buildAllBanksStatement(dateFrom, dateTo), [dateFrom, dateTo]);
  const { result, failure, loading, refresh } = useStatement(build);
  return (
    <div className="p-8">
      <StatementTable
        title="Relevé des CCB"
        subtitle="Tous les mouvements bancaires, tous comptes confondus."
        result={result}
        loading={loading}
        failure={failure}
        showCcbColumn
        manualScope="bank"
        manualRequireBankPick
        banks={accounts}
        onRefresh={refresh}
      >
        <div className={FILTER_BAR}>
          <PeriodFields idPrefix="releves-ccbs" dateFrom={dateFrom} dateTo={dateTo} onDateFrom={setDateFrom} onDateTo={setDateTo} />
          <StatementExportButton kind="des-ccb" dateFrom={dateFrom} dateTo={dateTo} />
        </div>
        {accountsRead.failure !== null && <ReadFailure reason={accountsRead.failure} onRetry={accountsRead.reload} />}
      </StatementTable>
    </div>
  );
}
