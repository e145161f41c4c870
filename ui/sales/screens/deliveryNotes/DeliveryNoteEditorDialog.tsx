// Edits an existing delivery note: client, date and lines. The service corrects the stock and
// rebuilds the invoice that took the note; the lines shown are priced as that rebuild prices them.
import { useEffect, useState } from "react";
import { toLocalIsoDate } from "../../../data/dates";
import { message as showMessage } from "../../../host/dialog";
import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle, Label, StickyDialogFooter } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { failureText } from "../../../host/failureText";
import { loadDeliveryNoteForEdit, updateDeliveryNote } from "../../services/deliveryNotes";
import {
  ClientChooser,
  editorClientOf,
  editorLineFromStored,
  editorTotals,
  INITIAL_TVA_RATE,
  LineEntryRow,
  lineInputs,
  LinesTable,
  readDefaultTvaRate,
  TotalsBox,
  useEditorLines,
  type EditorClient,
} from "../common";
import { DELIVERY_ADD_REFUSAL, DELIVERY_TOTALS } from "./deliveryNoteRows";

export interface DeliveryNoteEditorDialogProps {
  isOpen: boolean;
  deliveryNoteId: number | null;
  onClose: () => void;
  onSaved: () => void;
}

export function DeliveryNoteEditorDialog({ isOpen, deliveryNoteId, onClose, onSaved }: DeliveryNoteEditorDialogProps) {
  const lineState = useEditorLines(isOpen, deliveryNoteId, DELIVERY_ADD_REFUSAL);
  const { lines, setLines, setEntry } = lineState;
  const [number, setNumber] = useState("");
  const [linkedInvoiceId, setLinkedInvoiceId] = useState<number | null>(null);
  const [wholeOrderInvoice, setWholeOrderInvoice] = useState(false);
  const [client, setClient] = useState<EditorClient | null>(null);
  const [date, setDate] = useState(toLocalIsoDate());
  const [loading, setLoading] = useState(false);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!isOpen || deliveryNoteId === null) return;
    let current = true;
    setLoading(true);
    setEntry((entry) => ({ ...entry, article: null }));
    void (async () => {
      try {
        const defaultRate = (await readDefaultTvaRate()) ?? INITIAL_TVA_RATE;
        const loaded = await loadDeliveryNoteForEdit(deliveryNoteId);
        if (!current) return;
        if (!loaded) {
          await showMessage("Bon de livraison introuvable.");
          onClose();
          return;
        }
        const { header } = loaded;
        setNumber(String(header.document_number ?? ""));
        setLinkedInvoiceId(loaded.linkedInvoiceId);
        setWholeOrderInvoice(loaded.invoiceBillsWholeOrder);
        setClient(header.c_id === null || header.c_id === undefined ? null : editorClientOf(header, "c_id"));
        setDate(String(header.date ?? "").slice(0, 10) || toLocalIsoDate());
        setLines(
          loaded.items.map((item) => ({
            ...editorLineFromStored({ ...item, tva_rate: item.tva_rate ?? defaultRate }),
            is_service: item.is_service,
          })),
        );
      } catch (error) {
        if (!current) return;
        console.error(error);
        await showMessage(failureText(error, "Erreur lors du chargement."));
        onClose();
      } finally {
        if (current) setLoading(false);
      }
    })();
    return () => {
      current = false;
    };
    // onClose is the page's; reloading on its identity would drop the editor's input.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [isOpen, deliveryNoteId]);

  const save = async () => {
    if (!client) {
      await showMessage("Veuillez sélectionner un client.");
      return;
    }
    if (lines.length === 0) {
      await showMessage("Veuillez ajouter au moins un article.");
      return;
    }
    if (deliveryNoteId === null) return;
    setSaving(true);
    try {
      // No notes are sent: the service keeps the stored ones.
      await updateDeliveryNote(deliveryNoteId, { client_id: client.id, date, items: lineInputs(lines) });
      onSaved();
      onClose();
      await showMessage("Bon de livraison modifié avec succès");
    } catch (error) {
      console.error("Error saving delivery note:", error);
      await showMessage(failureText(error, "Erreur lors de la sauvegarde."));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={isOpen} onOpenChange={(open) => !open && !saving && onClose()}>
      <DialogContent className="max-w-[960px]">
        <DialogHeader>
          <DialogTitle>{`Modifier le bon de livraison ${number}`}</DialogTitle>
          <DialogDescription>Modifiez les articles, quantités et prix de ce bon de livraison.</DialogDescription>
        </DialogHeader>
        {loading ? (
          <p className="text-muted-foreground">Chargement…</p>
        ) : (
          <>
            {linkedInvoiceId !== null && (
              <div className="rounded-md border border-blue-200 bg-blue-50 p-3 text-sm text-blue-800">
                {wholeOrderInvoice
                  ? "Ce bon de livraison relève d'une facture de tout le bon de commande : le stock sera mis à jour automatiquement, la facture garde les lignes de la commande."
                  : "Ce bon de livraison est rattaché à une facture client : la facture et le stock seront mis à jour automatiquement."}
              </div>
            )}
            <div className="grid grid-cols-2 gap-4">
              <ClientChooser id="delivery-edit-client" client={client} onChoose={setClient} disabled={saving} />
              <div className="space-y-1">
                <Label htmlFor="delivery-edit-date">Date *</Label>
                <DatePicker id="delivery-edit-date" value={date} onChange={setDate} allowClear={false} />
              </div>
            </div>
            <LineEntryRow
              idPrefix="delivery-edit"
              entry={lineState.entry}
              onChange={setEntry}
              onAdd={lineState.addLine}
              defaultTva={lineState.defaultTva}
              defaultTvaFailure={lineState.defaultTvaFailure}
              disabled={saving}
            />
            {lines.length > 0 && (
              <>
                <LinesTable lines={lines} onRemove={lineState.removeLine} showTvaAmount showServiceTag />
                <TotalsBox totals={editorTotals(lines, DELIVERY_TOTALS)} showStamp={false} totalLabel="Total :" />
              </>
            )}
          </>
        )}
        <StickyDialogFooter>
          <Button variant="outline" onClick={onClose} disabled={saving}>
            Annuler
          </Button>
          <Button onClick={() => void save()} disabled={saving || loading || !client || lines.length === 0}>
            {saving ? "Enregistrement…" : "Enregistrer les modifications"}
          </Button>
        </StickyDialogFooter>
      </DialogContent>
    </Dialog>
  );
}
