// Creates a sales order, typed in or copied from a quotation found by its number, or edits one.
// Once a finalized delivery note exists only the header of an order can change.
import { useEffect, useState } from "react";
import { Search } from "lucide-react";
import { toLocalIsoDate } from "../../../data/dates";
import { message as showMessage } from "../../../host/dialog";
import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle, Input, Label, StickyDialogFooter } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { failureText } from "../../../host/failureText";
import { findQuotationForOrder } from "../../services/quotations";
import { createSalesOrder, loadSalesOrderForEdit, updateSalesOrder } from "../../services/salesOrders";
import { TIMBRE_FISCAL_AMOUNT } from "../../services/totals";
import {
  ClientChooser,
  editorClientOf,
  editorLineFromStored,
  editorTotals,
  LineEntryRow,
  lineInputs,
  LinesTable,
  TotalsBox,
  useEditorLines,
  type EditorClient,
} from "../common";

export interface SalesOrderEditorDialogProps {
  isOpen: boolean;
  editId?: number | null;
  onClose: () => void;
  onSave: () => void;
}

const TOTALS = { mode: "document", stamp: TIMBRE_FISCAL_AMOUNT } as const;

interface Lookup {
  text: string;
  message: string;
  found: { id: number; number: string } | null;
}

const emptyLookup = (): Lookup => ({ text: "", message: "", found: null });

export function SalesOrderEditorDialog({ isOpen, editId, onClose, onSave }: SalesOrderEditorDialogProps) {
  const editing = typeof editId === "number" && editId > 0;
  const lineState = useEditorLines(isOpen, editId);
  const { lines, setLines, setEntry } = lineState;
  const [client, setClient] = useState<EditorClient | null>(null);
  const [date, setDate] = useState(toLocalIsoDate());
  const [deliveryDate, setDeliveryDate] = useState("");
  const [notes, setNotes] = useState("");
  const [number, setNumber] = useState("");
  const [linesLocked, setLinesLocked] = useState(false);
  const [lookup, setLookup] = useState<Lookup>(emptyLookup);
  const [loading, setLoading] = useState(false);
  const [saving, setSaving] = useState(false);
  const [searching, setSearching] = useState(false);

  useEffect(() => {
    if (!isOpen) return;
    setEntry((current) => ({ ...current, article: null }));
    setLookup(emptyLookup());
    if (!editing) {
      setClient(null);
      setLines([]);
      setDate(toLocalIsoDate());
      setDeliveryDate("");
      setNotes("");
      setNumber("");
      setLinesLocked(false);
      return;
    }
    let current = true;
    setLoading(true);
    loadSalesOrderForEdit(editId)
      .then((loaded) => {
        if (!current) return;
        if (!loaded) {
          void showMessage("Bon de commande introuvable.");
          onClose();
          return;
        }
        const header = loaded.header;
        if (header.status === "cancelled") {
          void showMessage("Modification interdite : ce bon de commande est annulé.");
          onClose();
          return;
        }
        setNumber(String(header.document_number ?? ""));
        setLinesLocked(loaded.linesLocked);
        setClient(header.c_id === null || header.c_id === undefined ? null : editorClientOf(header, "c_id"));
        setDate(String(header.date ?? "").slice(0, 10) || toLocalIsoDate());
        setDeliveryDate(String(header.delivery_date ?? "").slice(0, 10));
        setNotes(String(header.notes ?? ""));
        setLines(loaded.items.map(editorLineFromStored));
      })
      .catch((error: unknown) => {
        if (!current) return;
        console.error("Error loading sales order:", error);
        void showMessage(failureText(error, "Erreur lors du chargement du bon de commande."));
        onClose();
      })
      .finally(() => current && setLoading(false));
    return () => {
      current = false;
    };
    // onClose is the page's; reloading on its identity would drop the editor's input.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [isOpen, editId]);

  const totals = editorTotals(lines, TOTALS);

  const search = async () => {
    const text = lookup.text.trim();
    if (!text) return;
    setSearching(true);
    setLookup((current) => ({ ...current, message: "", found: null }));
    try {
      const result = await findQuotationForOrder(text);
      if ("refusal" in result) {
        setLookup((current) => ({ ...current, message: result.refusal }));
        return;
      }
      const { quotation } = result;
      setClient(quotation.client.c_id === null ? null : editorClientOf(quotation.client, "c_id"));
      setLines(quotation.items.map(editorLineFromStored));
      setLookup((current) => ({ ...current, found: { id: quotation.id, number: quotation.document_number } }));
    } catch (error) {
      console.error("Lookup error:", error);
      setLookup((current) => ({ ...current, message: failureText(error, "Erreur lors de la recherche.") }));
    } finally {
      setSearching(false);
    }
  };

  const save = async () => {
    if (!client || lines.length === 0) {
      await showMessage("Veuillez sélectionner un client et ajouter au moins un article");
      return;
    }
    setSaving(true);
    try {
      const record = { client_id: client.id, date, delivery_date: deliveryDate || null, notes, items: lineInputs(lines) };
      if (editing) {
        await updateSalesOrder(editId, record);
      } else {
        await createSalesOrder({ ...record, quotation_id: lookup.found?.id ?? null });
      }
      onSave();
      onClose();
    } catch (error) {
      console.error("Error saving sales order:", error);
      await showMessage(failureText(error, "Erreur lors de la sauvegarde du bon de commande"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={isOpen} onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-[900px]">
        <DialogHeader>
          <DialogTitle>{editing ? `Modifier le bon de commande ${number}` : "Nouveau Bon de Commande"}</DialogTitle>
          <DialogDescription>
            {editing
              ? "Modifiez ce bon de commande uniquement."
              : "Créez un bon de commande manuellement ou importez les données via un numéro de document existant."}
          </DialogDescription>
        </DialogHeader>
        {loading && <p className="text-muted-foreground">Chargement…</p>}
        {linesLocked && (
          <div className="rounded-md border border-amber-200 bg-amber-50 p-3 text-sm text-amber-800">
            Un bon de livraison finalisé existe : seuls la date, le client et les notes peuvent être modifiés.
          </div>
        )}
        {!editing && (
          <div className="space-y-2 rounded-md bg-muted p-3">
            <Label htmlFor="order-lookup">Récupérer depuis un devis (optionnel)</Label>
            <div className="flex gap-2">
              <Input
                id="order-lookup"
                placeholder="Numéro du devis (ex: 00001)..."
                value={lookup.text}
                onChange={(event) => {
                  const text = event.target.value;
                  setLookup((current) => ({ ...current, text }));
                }}
                onKeyDown={(event) => {
                  if (event.key === "Enter") {
                    event.preventDefault();
                    void search();
                  }
                }}
              />
              <Button type="button" variant="outline" onClick={() => void search()} disabled={searching}>
                <Search aria-hidden="true" />
                {searching ? "..." : "Rechercher"}
              </Button>
            </div>
            {lookup.message && <p className="text-sm text-red-600">{lookup.message}</p>}
            {lookup.found && (
              <p className="text-sm text-green-700">
                ✓ Devis <span className="font-mono">{lookup.found.number}</span> trouvé — le BC recevra un nouveau numéro et sera lié à ce devis.
              </p>
            )}
          </div>
        )}
        <div className="grid grid-cols-3 gap-4">
          <ClientChooser id="order-client" client={client} onChoose={setClient} />
          <div className="space-y-1">
            <Label htmlFor="order-date">Date *</Label>
            <DatePicker id="order-date" value={date} onChange={setDate} allowClear={false} />
          </div>
          <div className="space-y-1">
            <Label htmlFor="order-delivery-date">Date de livraison</Label>
            <DatePicker id="order-delivery-date" value={deliveryDate} onChange={setDeliveryDate} placeholder="jj/mm/aaaa (optionnel)" />
          </div>
        </div>
        <div className="space-y-1">
          <Label htmlFor="order-notes">Notes (optionnel)</Label>
          <Input id="order-notes" placeholder="Conditions, remarques..." value={notes} onChange={(event) => setNotes(event.target.value)} />
        </div>
        {!linesLocked && (
          <LineEntryRow
            idPrefix="order"
            entry={lineState.entry}
            onChange={setEntry}
            onAdd={lineState.addLine}
            defaultTva={lineState.defaultTva}
            defaultTvaFailure={lineState.defaultTvaFailure}
          />
        )}
        {lines.length > 0 && (
          <>
            <LinesTable lines={lines} onRemove={linesLocked ? undefined : lineState.removeLine} />
            <TotalsBox totals={totals} />
          </>
        )}
        <StickyDialogFooter>
          <Button variant="outline" onClick={onClose} disabled={saving}>
            Annuler
          </Button>
          <Button onClick={() => void save()} disabled={saving || loading}>
            {saving ? "Enregistrement..." : editing ? "Enregistrer les modifications" : "Enregistrer le BC"}
          </Button>
        </StickyDialogFooter>
      </DialogContent>
    </Dialog>
  );
}
