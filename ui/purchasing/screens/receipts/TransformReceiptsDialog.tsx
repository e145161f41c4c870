// The choice of the goods receipts of one supplier to turn into one supplier invoice. Only receipts
// not yet transformed are listed; "Transformer en Facture Fournisseur" hands the prefill back.
import { useCallback, useEffect, useMemo, useState } from "react";
import { formatDate } from "../../../data/dates";
import { formatAmount, roundMoney } from "../../../data/money";
import { message as showMessage } from "../../../host/dialog";
import {
  Badge,
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Label,
  NativeSelect,
  RowSelectCell,
  Table,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../../kit";
import { LongTableBody } from "../../../kit/longTable";
import { ReadFailure } from "../../../kit/readFailure";
import { useRead } from "../../../kit/useRead";
import { prepareInvoiceFromGoodsReceipts, type SupplierInvoicePrefill } from "../../services/goodsReceiptInvoicing";
import { listGoodsReceiptsOfSupplier, type GoodsReceiptRow } from "../../services/goodsReceipts";
import { listActiveSuppliers, type SupplierRow } from "../../services/suppliers";
import { failureText } from "../../../host/failureText";

export interface TransformReceiptsDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onProceed: (prefill: SupplierInvoicePrefill) => void;
}

const NO_SUPPLIERS: SupplierRow[] = [];
const NO_RECEIPTS: GoodsReceiptRow[] = [];

export function TransformReceiptsDialog({ open, onOpenChange, onProceed }: TransformReceiptsDialogProps) {
  const [supplierId, setSupplierId] = useState("");
  const [selected, setSelected] = useState<Set<number>>(new Set());
  const readSuppliers = useCallback(async () => (open ? listActiveSuppliers() : NO_SUPPLIERS), [open]);
  const suppliersRead = useRead(readSuppliers, NO_SUPPLIERS, "suppliers");
  const suppliers = suppliersRead.value;
  const readReceipts = useCallback(async () => {
    if (!supplierId) return NO_RECEIPTS;
    return (await listGoodsReceiptsOfSupplier(Number(supplierId))).filter((row) => row.invoice_status === "non_transforme");
  }, [supplierId]);
  const receiptsRead = useRead(readReceipts, NO_RECEIPTS, "goods receipts");
  // The receipts of the supplier chosen before are never offered while those of the new one load.
  const receipts = receiptsRead.loading ? NO_RECEIPTS : receiptsRead.value;
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (!open) return;
    setSupplierId("");
    setSelected(new Set());
  }, [open]);

  useEffect(() => {
    setSelected(new Set());
  }, [supplierId]);

  const toggle = (id: number) =>
    setSelected((previous) => {
      const next = new Set(previous);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
  const allSelected = receipts.length > 0 && receipts.every((row) => selected.has(row.id));
  const total = useMemo(
    () => roundMoney(receipts.filter((row) => selected.has(row.id)).reduce((sum, row) => sum + row.total_amount, 0)),
    [receipts, selected],
  );

  const proceed = async () => {
    setBusy(true);
    try {
      onProceed(await prepareInvoiceFromGoodsReceipts([...selected]));
    } catch (error) {
      console.error("Failed to prepare the supplier invoice:", error);
      await showMessage(failureText(error, "Erreur lors de la transformation."));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-3xl">
        <DialogHeader>
          <DialogTitle>Transformer en Facture Fournisseur</DialogTitle>
          <DialogDescription>
            Choisissez un fournisseur puis cochez les bons de réception à facturer. Seuls les bons « Non transformé » peuvent être
            sélectionnés.
          </DialogDescription>
        </DialogHeader>
        <div className="space-y-4">
          <div className="space-y-1">
            <Label htmlFor="transform-supplier">Fournisseur *</Label>
            <NativeSelect id="transform-supplier" value={supplierId} onChange={(event) => setSupplierId(event.target.value)}>
              <option value="">Choisir un fournisseur…</option>
              {suppliers.map((supplier) => (
                <option key={supplier.id} value={String(supplier.id)}>
                  {supplier.societe}
                </option>
              ))}
            </NativeSelect>
            {suppliersRead.failure !== null && <ReadFailure reason={suppliersRead.failure} onRetry={suppliersRead.reload} />}
          </div>
          {supplierId && (
            <Table>
              <TableHeader>
                <TableRow>
                  <TableHead>
                    <input
                      type="checkbox"
                      aria-label="Tout sélectionner"
                      checked={allSelected}
                      disabled={receipts.length === 0}
                      onChange={() => setSelected(allSelected ? new Set() : new Set(receipts.map((row) => row.id)))}
                    />
                  </TableHead>
                  <TableHead>Réf.</TableHead>
                  <TableHead>Date</TableHead>
                  <TableHead>Statut</TableHead>
                  <TableHead>Total TTC</TableHead>
                </TableRow>
              </TableHeader>
              <LongTableBody
                rows={receipts}
                rowKey={(row) => row.id}
                colSpan={5}
                failure={receiptsRead.failure}
                onRetry={receiptsRead.reload}
                loading={receiptsRead.loading}
                loadingText="Chargement…"
                emptyText="Aucun bon de réception pour ce fournisseur"
                renderRow={(row, _index, rowProps) => (
                  <TableRow {...rowProps} className="cursor-pointer" onClick={() => toggle(row.id)}>
                    <RowSelectCell label={`Sélectionner ${row.document_number}`} checked={selected.has(row.id)} onToggle={() => toggle(row.id)} />
                    <TableCell>{row.document_number}</TableCell>
                    <TableCell>{formatDate(row.date)}</TableCell>
                    <TableCell>
                      <Badge variant="secondary">Non transformé</Badge>
                    </TableCell>
                    <TableCell>{formatAmount(row.total_amount)}</TableCell>
                  </TableRow>
                )}
              />
            </Table>
          )}
          {selected.size > 0 && (
            <div className="flex justify-between text-sm">
              <span>{selected.size} bon(s) de réception sélectionné(s)</span>
              <span>Total TTC : {formatAmount(total)}</span>
            </div>
          )}
        </div>
        <DialogFooter>
          <Button type="button" variant="outline" onClick={() => onOpenChange(false)}>
            Annuler
          </Button>
          <Button type="button" disabled={selected.size === 0 || busy} onClick={() => void proceed()}>
            Transformer en Facture Fournisseur
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
