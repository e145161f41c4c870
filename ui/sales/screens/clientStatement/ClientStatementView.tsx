// The statement of one client as shown: details, the four summary cards, the open advances and the
// history of debits and credits with the running balance.
import { memo } from "react";
import { ArrowLeft } from "lucide-react";
import { clientDisplayName, clientManagerLabel, clientManagerName, clientNameLabel } from "../../../data/clientName";
import { formatDate } from "../../../data/dates";
import { formatAmount } from "../../../data/money";
import {
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  Table,
  TableBody,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../../kit";
import { LongTableBody, type LongTableRowProps } from "../../../kit/longTable";
import { ReadFailure } from "../../../kit/readFailure";
import type { OpenAdvance } from "../../../treasury/payments/advances";
import type { ClientStatement, StatementEntry, StatementEntryType } from "../../services/clientStatement";
import type { ClientRecord } from "../../../clients/services/clients";

export interface ClientStatementViewProps {
  client: Partial<ClientRecord>;
  statement: ClientStatement;
  /** Why the statement could not be read, shown in place of its figures and lines; null once it was. */
  statementFailure: string | null;
  onRetryStatement: () => unknown;
  availableAdvance: number;
  openAdvances: OpenAdvance[];
  /** Why the advances could not be read, shown in place of their figure; null once they were. */
  advancesFailure: string | null;
  onRetryAdvances: () => unknown;
  onBack: () => void;
}

const TYPE_LABELS: Record<StatementEntryType, { label: string; className: string }> = {
  facture: { label: "Facture", className: "bg-red-100 text-red-800" },
  reglement: { label: "Règlement", className: "bg-green-100 text-green-800" },
  instrument: { label: "Instrument", className: "bg-amber-100 text-amber-800" },
};

const orDash = (value: string | null | undefined) => ((value ?? "").trim() ? value : "-");
const amountOrDash = (amount: number) => (amount > 0 ? formatAmount(amount) : "-");
const balanceColour = (amount: number) => (amount > 0 ? "text-red-600" : "text-green-700");

function balanceCaption(balance: number): string {
  if (balance > 0) return "À payer";
  if (balance < 0) return "Crédit client";
  return "Soldé";
}

const EntryRow = memo(function EntryRow({ entry, ...rowProps }: { entry: StatementEntry } & LongTableRowProps) {
  return (
    <TableRow {...rowProps}>
      <TableCell>{formatDate(entry.date)}</TableCell>
      <TableCell>
        <span className={`rounded px-2 py-0.5 text-xs font-medium ${TYPE_LABELS[entry.type].className}`}>{TYPE_LABELS[entry.type].label}</span>
      </TableCell>
      <TableCell>{entry.document_number}</TableCell>
      <TableCell>{amountOrDash(entry.debit)}</TableCell>
      <TableCell>{amountOrDash(entry.credit)}</TableCell>
      <TableCell className={balanceColour(entry.balance)}>{formatAmount(entry.balance)}</TableCell>
    </TableRow>
  );
});

function SummaryCard({ title, figure, caption, className }: { title: string; figure: number; caption: string; className: string }) {
  return (
    <Card>
      <CardHeader className="pb-2">
        <CardTitle className="text-sm font-medium">{title}</CardTitle>
      </CardHeader>
      <CardContent>
        <div className={`text-2xl font-bold ${className}`}>{formatAmount(figure)}</div>
        <p className="text-xs text-muted-foreground">{caption}</p>
      </CardContent>
    </Card>
  );
}

function Detail({ label, value }: { label: string; value: string | null | undefined }) {
  return (
    <div>
      <span className="text-sm text-muted-foreground">{label}</span>
      <p className="font-medium">{value}</p>
    </div>
  );
}

export function ClientStatementView(props: ClientStatementViewProps) {
  const { client, statement, statementFailure, onRetryStatement, availableAdvance, openAdvances, advancesFailure, onRetryAdvances, onBack } =
    props;
  return (
    <div className="space-y-6 p-6">
      <div className="flex items-center gap-4">
        <Button type="button" variant="outline" onClick={onBack}>
          <ArrowLeft />
          Retour
        </Button>
        <h1 className="text-2xl font-bold">Fiche Client — {clientDisplayName(client)}</h1>
      </div>

      <Card>
        <CardHeader>
          <CardTitle>Informations du client</CardTitle>
        </CardHeader>
        <CardContent className="grid grid-cols-2 gap-4">
          <Detail label={clientNameLabel} value={(client.societe ?? "").trim() ? client.societe : "—"} />
          <Detail label={clientManagerLabel} value={clientManagerName(client)} />
          <Detail label="Ville" value={orDash(client.ville)} />
          <Detail label="Pays" value={orDash(client.pays)} />
          <Detail label="Téléphone" value={orDash(client.num_tel)} />
          <Detail label="Email" value={orDash(client.email)} />
        </CardContent>
      </Card>

      <div className="grid grid-cols-4 gap-4" data-testid="statement-summary">
        {statementFailure !== null ? (
          <Card className="col-span-3">
            <ReadFailure reason={statementFailure} onRetry={onRetryStatement} />
          </Card>
        ) : (
          <>
            <SummaryCard title="Total Débit" figure={statement.totalDebit} caption="Montant total des factures" className="text-red-600" />
            <SummaryCard title="Total Crédit" figure={statement.totalCredit} caption="Montant total des paiements" className="text-green-700" />
            <SummaryCard
              title="Solde"
              figure={statement.balance}
              caption={balanceCaption(statement.balance)}
              className={balanceColour(statement.balance)}
            />
          </>
        )}
        {advancesFailure !== null ? (
          <Card>
            <ReadFailure reason={advancesFailure} onRetry={onRetryAdvances} />
          </Card>
        ) : (
          <SummaryCard
            title="Avance disponible"
            figure={availableAdvance}
            caption={availableAdvance > 0 ? "Solde d'avances utilisable sur les factures" : "Aucune avance disponible"}
            className="text-amber-700"
          />
        )}
      </div>

      {advancesFailure === null && openAdvances.length > 0 && (
        <Card>
          <CardHeader>
            <CardTitle>Avances disponibles</CardTitle>
          </CardHeader>
          <CardContent>
            <Table>
              <TableHeader>
                <TableRow>
                  <TableHead>Date</TableHead>
                  <TableHead>Bon de commande</TableHead>
                  <TableHead>Montant initial</TableHead>
                  <TableHead>Utilisé</TableHead>
                  <TableHead>Reste disponible</TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {openAdvances.map((advance) => (
                  <TableRow key={advance.id}>
                    <TableCell>{formatDate(advance.date)}</TableCell>
                    <TableCell>
                      {advance.order_number ?? <span className="italic text-gray-500">—</span>}
                    </TableCell>
                    <TableCell>{formatAmount(advance.amount)}</TableCell>
                    <TableCell>{formatAmount(advance.amount_applied)}</TableCell>
                    <TableCell className="text-amber-700">{formatAmount(advance.remaining)}</TableCell>
                  </TableRow>
                ))}
              </TableBody>
            </Table>
          </CardContent>
        </Card>
      )}

      <Card>
        <CardHeader>
          <CardTitle>Historique des transactions</CardTitle>
        </CardHeader>
        <CardContent>
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Date</TableHead>
                <TableHead>Type</TableHead>
                <TableHead>N° Document</TableHead>
                <TableHead>Débit</TableHead>
                <TableHead>Crédit</TableHead>
                <TableHead>Solde</TableHead>
              </TableRow>
            </TableHeader>
            <LongTableBody
              rows={statement.entries}
              rowKey={(entry) => `${entry.type}-${entry.id}`}
              renderRow={(entry, _index, rowProps) => <EntryRow entry={entry} {...rowProps} />}
              colSpan={6}
              failure={statementFailure}
              onRetry={onRetryStatement}
              emptyText="Aucune transaction"
            />
          </Table>
        </CardContent>
      </Card>
    </div>
  );
}
