import { useCallback, useEffect, useMemo, useState } from "react";
import { Pencil, Trash2 } from "lucide-react";
import { useAccess } from "../../../access";
import { formatDate, toLocalIsoDate } from "../../../data/dates";
import { formatAmount, positiveAmount } from "../../../data/money";
import { Button, Card, CardContent, CardHeader, CardTitle, Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "../../../kit";
import { getBankAccountBalance, getCaisseBalance } from "../../cash/balances";
import { listBankAccounts, type BankAccount } from "../../cash/bankAccounts";
import { createTreasuryTransfer, listTreasuryTransfers, type TreasuryTransferRow } from "../../transfers/treasuryTransfers";
import { useLatestLoad } from "../useLatestLoad";
import { TransferDeleteDialog } from "./TransferDeleteDialog";
import { TransferEditDialog } from "./TransferEditDialog";
import { TransferFields, transferAmount, transferInputOf, type TransferFormValue } from "./TransferFields";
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

// Transfers between the cash box and the bank accounts, with the balances they will leave; the
// history's changes and deletions need access granted, recording does not.
export function TreasuryTransfersPage() {
  const { isAccessGranted } = useAccess();
  const [bankAccounts, setBankAccounts] = useState<BankAccount[]>([]);
  const [transfers, setTransfers] = useState<TreasuryTransferRow[]>([]);
  const [loading, setLoading] = useState(true);
  const [form, setForm] = useState<TransferFormValue>(() => ({
    type: "caisse_to_bank",
    date: toLocalIsoDate(),
    amountText: "",
    reference: "",
    fromBankId: "",
    toBankId: "",
  }));
  const [saving, setSaving] = useState(false);
  const [balances, setBalances] = useState<TransferBalances>({ caisse: 0, accounts: new Map() });
  const [editing, setEditing] = useState<TreasuryTransferRow | null>(null);
  const [deleting, setDeleting] = useState<TreasuryTransferRow | null>(null);
  const startLoad = useLatestLoad();

  const loadTransfers = useCallback(async () => {
    const isCurrent = startLoad();
    setLoading(true);
    try {
      const list = await listTreasuryTransfers();
      if (isCurrent()) setTransfers(list);
    } catch (failure) {
      if (isCurrent()) console.error("Error loading treasury transfers:", failure);
    } finally {
      if (isCurrent()) setLoading(false);
    }
  }, [startLoad]);

  useEffect(() => {
    let current = true;
    listBankAccounts()
      .then((accounts) => current && setBankAccounts(accounts))
      .catch((failure: unknown) => console.error("Error loading bank accounts:", failure));
    void loadTransfers();
    return () => {
      current = false;
    };
  }, [loadTransfers]);

  // Read again whenever a list is replaced, so that the balances include every saved transfer;
  // the answers of reads overtaken by newer ones, or arriving after the page closed, are dropped.
  useEffect(() => {
    let current = true;
    void (async () => {
      try {
        const caisse = await getCaisseBalance();
        if (!current) return;
        setBalances((previous) => ({ ...previous, caisse }));
        const read = await Promise.all(bankAccounts.map(async (account) => [account.id, await getBankAccountBalance(account.id)] as const));
        if (current) setBalances({ caisse, accounts: new Map(read) });
      } catch (failure) {
        if (current) console.error("Error loading balances:", failure);
      }
    })();
    return () => {
      current = false;
    };
  }, [bankAccounts, transfers]);

  const amount = transferAmount(form);
  const preview = useMemo(
    () => computeTransferPreview({ type: form.type, amount, fromBankId: form.fromBankId, toBankId: form.toBankId }, balances, bankAccounts),
    [form.type, amount, form.fromBankId, form.toBankId, balances, bankAccounts],
  );

  const record = async () => {
    if (positiveAmount(amount) === null) {
      window.alert("Indiquez un montant positif.");
      return;
    }
    setSaving(true);
    try {
      await createTreasuryTransfer(transferInputOf(form));
      setForm((previous) => ({ ...previous, reference: "", amountText: "" }));
      void loadTransfers();
    } catch (failure) {
      console.error("Error creating treasury transfer:", failure);
      window.alert(failureText(failure, "Erreur"));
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
          {preview && <BalancePanel preview={preview} />}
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
            <TableBody>
              {loading ? (
                <TableRow>
                  <TableCell colSpan={columns} className="text-center text-muted-foreground">
                    Chargement…
                  </TableCell>
                </TableRow>
              ) : transfers.length === 0 ? (
                <TableRow>
                  <TableCell colSpan={columns} className="text-center text-muted-foreground">
                    Aucun mouvement
                  </TableCell>
                </TableRow>
              ) : (
                transfers.map((transfer) => (
                  <TableRow key={transfer.id}>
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
                          <Button
                            variant="ghost"
                            size="icon"
                            title="Modifier ce mouvement"
                            aria-label="Modifier le mouvement"
                            onClick={() => setEditing(transfer)}
                          >
                            <Pencil aria-hidden="true" />
                          </Button>
                          <Button
                            variant="ghost"
                            size="icon"
                            title="Supprimer ce mouvement"
                            aria-label="Supprimer le mouvement"
                            onClick={() => setDeleting(transfer)}
                          >
                            <Trash2 className="text-red-600" aria-hidden="true" />
                          </Button>
                        </div>
                      </TableCell>
                    )}
                  </TableRow>
                ))
              )}
            </TableBody>
          </Table>
        </CardContent>
      </Card>

      <TransferEditDialog transfer={editing} bankAccounts={bankAccounts} onClose={() => setEditing(null)} onSaved={afterChange} />
      <TransferDeleteDialog transfer={deleting} onClose={() => setDeleting(null)} onDeleted={afterChange} />
    </div>
  );
}
