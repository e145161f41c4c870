// "Comptes bancaires": every account with its current balance; adding is open to everyone, changing
// and deleting only with the modification access.
import { useState } from "react";
import { Landmark, Pencil, Plus, Trash2 } from "lucide-react";
import { useAccess } from "../../../access";
import { confirmAction } from "../../../host/confirmAction";
import { message as showMessage } from "../../../host/dialog";
import {
  Button,
  IconButton,
  Table,
  TableActionsCell,
  TableActionsHead,
  TableBody,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../../kit";
import { ListTableRows } from "../../../kit/readFailure";
import { useRead } from "../../../kit/useRead";
import { listBankAccountBalances } from "../../../treasury/cash/balances";
import { deleteBankAccount, listBankAccounts, type BankAccount } from "../../../treasury/cash/bankAccounts";
import { SettingsSection } from "../SettingsSection";
import { BankAccountDialog } from "./BankAccountDialog";
import { failureText } from "../../../host/failureText";

type Editing = { account: BankAccount | null } | null;

const NO_ACCOUNTS = { accounts: [] as BankAccount[], balances: new Map<number, number>() };

async function readAccounts() {
  const accounts = await listBankAccounts();
  const balances = new Map((await listBankAccountBalances()).map((row) => [row.id, row.balance]));
  return { accounts, balances };
}

export function BankAccountsPanel() {
  const { isAccessGranted } = useAccess();
  const {
    value: { accounts, balances },
    failure,
    loading,
    reload,
  } = useRead(readAccounts, NO_ACCOUNTS, "the bank accounts");
  const [editing, setEditing] = useState<Editing>(null);

  const remove = async (account: BankAccount) => {
    if (!(await confirmAction(`Supprimer le compte « ${account.account_name} » ?`))) return;
    try {
      await deleteBankAccount(account.id);
    } catch (error) {
      await showMessage(failureText(error, "Erreur"));
    }
    await reload();
  };

  const addButton = (
    <Button type="button" size="sm" onClick={() => setEditing({ account: null })}>
      <Plus /> Ajouter
    </Button>
  );
  return (
    <SettingsSection icon={Landmark} title="Comptes bancaires" action={addButton}>
      <p className="text-xs text-muted-foreground">
        Un seul compte de type <b>Manager</b> est autorisé. Plusieurs comptes <b>Associé</b> sont possibles. Ces comptes
        pourront être utilisés dans les règlements et les dépenses.
      </p>
      <Table compact>
        <TableHeader>
          <TableRow>
            <TableHead>Nom du compte</TableHead>
            <TableHead>Banque</TableHead>
            <TableHead>N° compte</TableHead>
            <TableHead>Titulaire</TableHead>
            <TableHead className="text-right">Somme départ</TableHead>
            <TableHead className="text-right">Solde actuel</TableHead>
            <TableHead>Type</TableHead>
            <TableActionsHead />
          </TableRow>
        </TableHeader>
        <TableBody>
          <ListTableRows
            colSpan={8}
            failure={failure}
            onRetry={reload}
            loading={loading && accounts.length === 0}
            loadingText="Chargement…"
            emptyText="Aucun compte enregistré"
          >
            {accounts.map((account) => (
              <TableRow key={account.id} data-testid="bank-account-row">
                <TableCell className="font-medium">{account.account_name}</TableCell>
                <TableCell>{account.bank_name}</TableCell>
                <TableCell className="font-mono">{account.account_number}</TableCell>
                <TableCell>{account.account_holder}</TableCell>
                <TableCell className="text-right">{Number(account.starting_balance ?? 0).toFixed(3)}</TableCell>
                <TableCell className="text-right">
                  {(balances.get(account.id) ?? Number(account.starting_balance ?? 0)).toFixed(3)}
                </TableCell>
                <TableCell>
                  {account.account_type === "manager" ? (
                    <span className="rounded bg-blue-100 px-2 py-0.5 text-xs text-blue-700">Manager</span>
                  ) : (
                    <span className="text-gray-500">Associé</span>
                  )}
                </TableCell>
                <TableActionsCell>
                  {isAccessGranted ? (
                    <>
                      <IconButton label="Modifier" onClick={() => setEditing({ account })}>
                        <Pencil aria-hidden="true" />
                      </IconButton>
                      <IconButton label="Supprimer" className="text-red-600" onClick={() => void remove(account)}>
                        <Trash2 aria-hidden="true" />
                      </IconButton>
                    </>
                  ) : null}
                </TableActionsCell>
              </TableRow>
            ))}
          </ListTableRows>
        </TableBody>
      </Table>
      {editing ? (
        <BankAccountDialog
          account={editing.account}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            void reload();
          }}
        />
      ) : null}
    </SettingsSection>
  );
}
