import { memo, useCallback, useMemo, useState } from "react";
import { Pencil, Trash2 } from "lucide-react";
import { useAccess } from "../../../access";
import { formatDate, toLocalIsoDate } from "../../../data/dates";
import { formatAmount } from "../../../data/money";
import { message as showMessage } from "../../../host/dialog";
import { Button, Card, CardContent, CardHeader, CardTitle, Table, TableCell, TableHead, TableHeader, TableRow } from "../../../kit";
import { LongTableBody, type LongTableRowProps } from "../../../kit/longTable";
import { ReadFailure } from "../../../kit/readFailure";
import { useListSource } from "../../../kit/useListSource";
import { useRead } from "../../../kit/useRead";
import { getBankAccountBalance, getCaisseBalance } from "../../cash/balances";
import type { BankAccount } from "../../cash/bankAccounts";
import { createTreasuryTransfer, listTreasuryTransfers, type TreasuryTransferRow } from "../../transfers/treasuryTransfers";
import { useBankAccounts } from "../useBankAccounts";
import { TransferDeleteDialog } from "./TransferDeleteDialog";
import { TransferEditDialog } from "./TransferEditDialog";
import { TransferFields, transferAmount, transferAmountRefusal, transferInputOf, type TransferFormValue } from "./TransferFields";
import {
  computeTransferPreview,
  transferAccountLabel,
  transferTypeLabel,
  type TransferBalancePreview,
  type TransferBalances,
} from "./transferPreview";
import { failureText } from "../../../host/failureText";

function BalancePanel({ preview }: { preview: TransferBalancePreview }) {
  if (!preview.ready) {
    return (
      <p className="text-sm text-muted-foreground">
        Sélectionnez la source et la destination pour afficher les soldes avant et après ce mouvement.
      </p>
    );
  }
  const block = (title: string, source: number, dest: number) => (
    <div className="space-y-1 rounded-md border p-3 text-sm">
      <p className="font-medium">{title}</p>
      <p>
        {`Source (${preview.sourceLabel}) :`} <span className="font-semibold">{formatAmount(source)}</span>
      </p>
      <p>
        {`Destination (${preview.destLabel}) :`} <span className="font-semibold">{formatAmount(dest)}</span>
      </p>
    </div>
  );
  return (
    <div className="space-y-3" data-testid="transfer-balances">
      {block("Solde avant mouvements", preview.sourceBefore, preview.destBefore)}
      {block("Solde après mouvements", preview.sourceAfter, preview.destAfter)}
    </div>
  );
}

interface TransferRowProps extends LongTableRowProps {
  transfer: TreasuryTransferRow;
  bankAccounts: BankAccount[];
  isAccessGranted: boolean;
  onEdit: (transfer: TreasuryTransferRow) => void;
  onDelete: (transfer: TreasuryTransferRow) => void;
}

const TransferRow = memo(function TransferRow({ transfer, bankAccounts, isAccessGranted, onEdit, onDelete, ...rowProps }: TransferRowProps) {
  return (
    <TableRow {...rowProps}>
      <TableCell>{formatDate(transfer.date)}</TableCell>
      <TableCell>{transferTypeLabel(transfer.transfer_type)}</TableCell>
      <TableCell className="text-right">{formatAmount(transfer.amount)}</TableCell>
      <TableCell>
        {transfer.transfer_type === "caisse_to_bank" ? "Caisse" : transferAccountLabel(transfer.from_bank_account_id, bankAccounts)}
      </TableCell>
      <TableCell>
        {transfer.transfer_type === "bank_to_caisse" ? "Caisse" : transferAccountLabel(transfer.to_bank_account_id, bankAccounts)}
      </TableCell>
      <TableCell>{transfer.reference || "—"}</TableCell>
      {isAccessGranted && (
        <TableCell className="text-right">
          <div className="flex justify-end gap-1">
            <Button variant="ghost" size="icon" title="Modifier ce mouvement" aria-label="Modifier le mouvement" onClick={() => onEdit(transfer)}>
              <Pencil aria-hidden="true" />
            </Button>
            <Button variant="ghost" size="icon" title="Supprimer ce mouvement" aria-label="Supprimer le mouvement" onClick={() => onDelete(transfer)}>
              <Trash2 className="text-red-600" aria-hidden="true" />
            </Button>
          </div>
        </TableCell>
      )}
    </TableRow>
  );
});

const transferKey = (transfer: TreasuryTransferRow) => transfer.id;

const NO_BALANCES: TransferBalances = { caisse: 0, accounts: new Map() };

// Transfers between the cash box and the bank accounts, with the balances they will leave; the
// history's changes and deletions need access granted, recording does not.
export function TreasuryTransfersPage() {
  const { isAccessGranted } = useAccess();
  const source = useMemo(() => listTreasuryTransfers(), []);
  const { list, failure: listFailure, loading, reload: reloadList } = useListSource(source, "treasury transfers");
  // The accounts name the rows' sources and destinations: a failed read is shown where the rows would be.
  const accounts = useBankAccounts();
  const bankAccounts = accounts.value;
  const failure = listFailure ?? accounts.failure;
  const { reload: reloadAccounts } = accounts;
  // Saved transfers, counted: each one is the cue to read the balances again.
  const [saved, setSaved] = useState(0);
  const loadTransfers = useCallback(() => {
    setSaved((count) => count + 1);
    return reloadList();
  }, [reloadList]);
  const retry = useCallback(() => Promise.all([reloadList(), reloadAccounts()]), [reloadList, reloadAccounts]);
  const [form, setForm] = useState<TransferFormValue>(() => ({
    type: "caisse_to_bank",
    date: toLocalIsoDate(),
    amountText: "",
    reference: "",
    fromBankId: "",
    toBankId: "",
  }));
  const [saving, setSaving] = useState(false);
  const [editing, setEditing] = useState<TreasuryTransferRow | null>(null);
  const [deleting, setDeleting] = useState<TreasuryTransferRow | null>(null);

  // Read again after every saved transfer, so that the balances include it.
  const readBalances = useCallback(async (): Promise<TransferBalances> => {
    const caisse = await getCaisseBalance();
    const read = await Promise.all(bankAccounts.map(async (account) => [account.id, await getBankAccountBalance(account.id)] as const));
    return { caisse, accounts: new Map(read) };
    // A saved transfer is the cue: the balances it changed are read again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [bankAccounts, saved]);
  const balancesRead = useRead(readBalances, NO_BALANCES, "balances");
  const balances = balancesRead.value;

  const amount = transferAmount(form);
  const preview = useMemo(
    () => computeTransferPreview({ type: form.type, amount, fromBankId: form.fromBankId, toBankId: form.toBankId }, balances, bankAccounts),
    [form.type, amount, form.fromBankId, form.toBankId, balances, bankAccounts],
  );

  const record = async () => {
    const refusal = transferAmountRefusal(form);
    if (refusal) {
      await showMessage(refusal);
      return;
    }
    setSaving(true);
    try {
      await createTreasuryTransfer(transferInputOf(form));
      setForm((previous) => ({ ...previous, reference: "", amountText: "" }));
      void loadTransfers();
    } catch (failure) {
      console.error("Error creating treasury transfer:", failure);
      await showMessage(failureText(failure, "Erreur"));
    } finally {
      setSaving(false);
    }
  };

  const afterChange = () => {
    setEditing(null);
    setDeleting(null);
    void loadTransfers();
  };

  const columns = isAccessGranted ? 7 : 6;
  return (
    <div className="space-y-6 p-8">
      <div>
        <h1 className="text-3xl font-bold">Mouvements</h1>
        <p className="text-muted-foreground">Transferts de trésorerie entre caisse et comptes bancaires.</p>
      </div>

      <Card>
        <CardHeader>
          <CardTitle className="text-lg">Nouveau mouvement</CardTitle>
        </CardHeader>
        <CardContent className="grid gap-6 lg:grid-cols-2">
          <div className="space-y-4">
            <TransferFields idPrefix="transfer" value={form} onChange={setForm} bankAccounts={bankAccounts} />
            <Button disabled={saving} onClick={() => void record()}>
              {saving ? "Enregistrement…" : "Enregistrer le mouvement"}
            </Button>
          </div>
          {balancesRead.failure !== null ? (
            <ReadFailure reason={balancesRead.failure} onRetry={balancesRead.reload} />
          ) : (
            preview && <BalancePanel preview={preview} />
          )}
        </CardContent>
      </Card>

      <Card>
        <CardHeader>
          <CardTitle className="text-lg">Historique</CardTitle>
        </CardHeader>
        <CardContent>
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Date</TableHead>
                <TableHead>Type</TableHead>
                <TableHead className="text-right">Montant</TableHead>
                <TableHead>Source</TableHead>
                <TableHead>Destination</TableHead>
                <TableHead>Référence</TableHead>
                {isAccessGranted && <TableHead className="text-right">Actions</TableHead>}
              </TableRow>
            </TableHeader>
            <LongTableBody
              list={list}
              rowKey={transferKey}
              colSpan={columns}
              failure={failure}
              onRetry={retry}
              loading={loading}
              loadingText="Chargement…"
              reloadShows="loading text"
              emptyText="Aucun mouvement"
              renderRow={(transfer, _index, rowProps) => (
                <TransferRow
                  transfer={transfer}
                  {...rowProps}
                  bankAccounts={bankAccounts}
                  isAccessGranted={isAccessGranted}
                  onEdit={setEditing}
                  onDelete={setDeleting}
                />
              )}
            />
          </Table>
        </CardContent>
      </Card>

      <TransferEditDialog transfer={editing} bankAccounts={bankAccounts} onClose={() => setEditing(null)} onSaved={afterChange} />
      <TransferDeleteDialog transfer={deleting} onClose={() => setDeleting(null)} onDeleted={afterChange} />
    </div>
  );
}
