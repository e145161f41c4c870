// The page of the view "supplier-invoices": the supplier invoices with what is paid and left,
// filters and sums, and from each row the editor, the preview, the payment, the withholding
// declaration and the deletion.
import { memo, useMemo, useState } from "react";
import { CreditCard, FileCode2, FileText, Pencil, Plus, Trash2 } from "lucide-react";
import { useAccess } from "../../../access";
import { formatDate } from "../../../data/dates";
import { formatAmount } from "../../../data/money";
import {
  Badge,
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  Input,
  IconButton,
  Label,
  NativeSelect,
  Table,
  TableActionsCell,
  TableActionsHead,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../../kit";
import { LongTableBody, type LongTableRowProps } from "../../../kit/longTable";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { useRemoveAfterConfirm } from "../../../kit/useListRows";
import { useListSource } from "../../../kit/useListSource";
import { DocumentPreviewDialog } from "../../../printing/screens/DocumentPreviewDialog";
import { PrintPreviewButton } from "../../../printing/screens/PrintPreviewButton";
import { supplierInvoiceBalance } from "../../../treasury/expenses/supplierInvoiceRest";
import {
  DISPLAY_STATUS_LABELS,
  supplierInvoiceListSource,
  type SupplierInvoiceFilters,
  type SupplierInvoiceListRow,
} from "../../services/supplierInvoiceList";
import { deleteSupplierInvoice } from "../../services/supplierInvoices";
import { WithholdingDeclarationDialog } from "../../withholding/WithholdingDeclarationDialog";
import { SupplierInvoiceEditorDialog } from "../SupplierInvoiceEditorDialog";
import { SupplierInvoicePaymentDialog } from "./SupplierInvoicePaymentDialog";

const BADGE_VARIANTS = { paid: "default", partially_paid: "secondary", unpaid: "destructive" } as const;

interface SupplierInvoiceRowActions {
  canChange: boolean;
  edit: (id: number) => void;
  preview: (id: number) => void;
  pay: (row: SupplierInvoiceListRow) => void;
  declare: (row: SupplierInvoiceListRow) => void;
  remove: (row: SupplierInvoiceListRow) => void;
}

// One invoice of the list; a key typed in the search renders again only the rows whose invoice changed.
const SupplierInvoiceRow = memo(function SupplierInvoiceRow({
  row,
  actions,
  ...rowProps
}: { row: SupplierInvoiceListRow; actions: SupplierInvoiceRowActions } & LongTableRowProps) {
  const paid = row.display_status === "paid";
  const hasPayment = row.paid_amount > 0;
  return (
    <TableRow {...rowProps}>
      <TableCell>
        <span className="flex items-center gap-2">
          <FileText className="h-4 w-4" aria-hidden="true" />
          {row.document_number}
        </span>
      </TableCell>
      <TableCell>{row.fournisseur_name}</TableCell>
      <TableCell>{formatDate(row.date)}</TableCell>
      <TableCell>
        <Badge variant={BADGE_VARIANTS[row.display_status]}>{DISPLAY_STATUS_LABELS[row.display_status]}</Badge>
      </TableCell>
      <TableCell className="text-right">{formatAmount(row.total_amount)}</TableCell>
      <TableCell className="text-right text-green-700">{formatAmount(row.paid_amount)}</TableCell>
      <TableCell className="text-right text-red-600">{formatAmount(supplierInvoiceBalance(row))}</TableCell>
      <TableActionsCell>
        {actions.canChange && !paid && (
          <IconButton label="Modifier" onClick={() => actions.edit(row.id)}>
            <Pencil aria-hidden="true" />
          </IconButton>
        )}
        <PrintPreviewButton onClick={() => actions.preview(row.id)} />
        {!paid && (
          <IconButton label="Paiement" onClick={() => actions.pay(row)}>
            <CreditCard aria-hidden="true" />
          </IconButton>
        )}
        <IconButton
          label="RS XML"
          title={hasPayment ? "Générer le fichier XML de Retenue à la Source" : "Aucun paiement enregistré"}
          disabled={!hasPayment}
          onClick={() => actions.declare(row)}
        >
          <FileCode2 aria-hidden="true" />
        </IconButton>
        {actions.canChange && row.paid_amount === 0 && (
          <IconButton label="Supprimer cette facture fournisseur" onClick={() => actions.remove(row)}>
            <Trash2 className="text-destructive" aria-hidden="true" />
          </IconButton>
        )}
      </TableActionsCell>
    </TableRow>
  );
});

export function SupplierInvoicesPage() {
  const { isAccessGranted } = useAccess();
  const [filters, setFilters] = useState<SupplierInvoiceFilters>({ search: "", status: "", dateFrom: "", dateTo: "" });
  const source = useMemo(() => supplierInvoiceListSource(filters), [filters]);
  const { list, summary, failure, loading, reload: load } = useListSource(source, "supplier invoices");
  const removeAfterConfirm = useRemoveAfterConfirm(load, "supplier invoices");
  const [editor, setEditor] = useState<{ editId: number | null } | null>(null);
  const [preview, setPreview] = useState<number | null>(null);
  const [paying, setPaying] = useState<SupplierInvoiceListRow | null>(null);
  const [declaring, setDeclaring] = useState<SupplierInvoiceListRow | null>(null);

  const set = (patch: Partial<SupplierInvoiceFilters>) => setFilters((previous) => ({ ...previous, ...patch }));

  const actions = useMemo<SupplierInvoiceRowActions>(
    () => ({
      canChange: isAccessGranted,
      edit: (editId) => setEditor({ editId }),
      preview: setPreview,
      pay: setPaying,
      declare: setDeclaring,
      remove: (row) =>
        void removeAfterConfirm(
          "Êtes-vous sûr de vouloir supprimer cette facture fournisseur ?",
          () => deleteSupplierInvoice(row.id),
          "Erreur lors de la suppression de la facture fournisseur",
        ),
    }),
    [isAccessGranted, removeAfterConfirm],
  );

  return (
    <div className="space-y-6 p-6">
      <div className="flex items-center justify-between">
        <h1 className="text-2xl font-bold">Factures fournisseur</h1>
        <Button type="button" onClick={() => setEditor({ editId: null })}>
          <Plus />
          Nouvelle facture fournisseur
        </Button>
      </div>
      <Card>
        <CardHeader>
          <CardTitle>Consultation des factures fournisseur</CardTitle>
        </CardHeader>
        <CardContent className="space-y-4">
          <div className="grid grid-cols-4 gap-3">
            <div className="space-y-1">
              <Label htmlFor="supplier-invoices-search">Rechercher</Label>
              <Input
                id="supplier-invoices-search"
                value={filters.search}
                placeholder="Rechercher par référence ou fournisseur..."
                onChange={(event) => set({ search: event.target.value })}
              />
            </div>
            <div className="space-y-1">
              <Label htmlFor="supplier-invoices-status">Statut</Label>
              <NativeSelect
                id="supplier-invoices-status"
                value={filters.status}
                onChange={(event) => set({ status: event.target.value as SupplierInvoiceFilters["status"] })}
              >
                <option value="">Tous les statuts</option>
                <option value="unpaid">Impayée</option>
                <option value="partially_paid">Partiellement payée</option>
                <option value="paid">Payée</option>
              </NativeSelect>
            </div>
            <div className="space-y-1">
              <Label htmlFor="supplier-invoices-from">Date début</Label>
              <DatePicker id="supplier-invoices-from" value={filters.dateFrom} onChange={(dateFrom) => set({ dateFrom })} />
            </div>
            <div className="space-y-1">
              <Label htmlFor="supplier-invoices-to">Date fin</Label>
              <DatePicker id="supplier-invoices-to" value={filters.dateTo} onChange={(dateTo) => set({ dateTo })} />
            </div>
          </div>
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Réf. fournisseur</TableHead>
                <TableHead>Fournisseur</TableHead>
                <TableHead>Date</TableHead>
                <TableHead>Statut</TableHead>
                <TableHead className="text-right">Total TTC</TableHead>
                <TableHead className="text-right">Payé</TableHead>
                <TableHead className="text-right">Reste</TableHead>
                <TableActionsHead />
              </TableRow>
            </TableHeader>
            <LongTableBody
              list={list}
              rowKey={(row) => row.id}
              colSpan={8}
              failure={failure}
              onRetry={load}
              emptyText="Aucune facture trouvée"
              loading={loading}
              renderRow={(row, _index, rowProps) => <SupplierInvoiceRow row={row} actions={actions} {...rowProps} />}
            />
          </Table>
          {summary && (
            <div className="flex justify-between text-sm">
              <span>{summary.count} facture(s) trouvée(s)</span>
              <span className="space-x-4">
                <span>Total: {formatAmount(summary.figures.total)}</span>
                <span>Payé: {formatAmount(summary.figures.paid)}</span>
                <span>Reste: {formatAmount(summary.figures.rest)}</span>
              </span>
            </div>
          )}
        </CardContent>
      </Card>
      <SupplierInvoiceEditorDialog
        isOpen={editor !== null}
        editId={editor?.editId ?? null}
        onClose={() => setEditor(null)}
        onSave={() => void load()}
      />
      <DocumentPreviewDialog
        open={preview !== null}
        onOpenChange={(open) => !open && setPreview(null)}
        kind="facture-fournisseur"
        id={preview}
      />
      <SupplierInvoicePaymentDialog
        open={paying !== null}
        onOpenChange={(open) => !open && setPaying(null)}
        invoice={paying}
        onPaid={() => {
          setPaying(null);
          void load();
        }}
      />
      {declaring && (
        <WithholdingDeclarationDialog
          open
          onOpenChange={(open) => !open && setDeclaring(null)}
          invoice={{ id: declaring.id, document_number: declaring.document_number }}
        />
      )}
    </div>
  );
}
