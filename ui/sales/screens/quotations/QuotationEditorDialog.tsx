// Creates a quotation or edits one; right after creating one it asks whether to convert it into a
// sales order at once. The question can only be answered by its buttons.
import { useEffect, useState } from "react";
import { ArrowRight } from "lucide-react";
import { toLocalIsoDate } from "../../../data/dates";
import { message as showMessage } from "../../../host/dialog";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Input, Label, StickyDialogFooter } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { failureText } from "../../../host/failureText";
import { convertQuotationToSalesOrder, createNumberedQuotation, loadQuotationForEdit, updateQuotation } from "../../services/quotations";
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

export interface QuotationEditorDialogProps {
  isOpen: boolean;
  editId?: number | null;
  onClose: () => void;
  onSave: () => void;
}

const TOTALS = { mode: "document", stamp: TIMBRE_FISCAL_AMOUNT } as const;

export function QuotationEditorDialog({ isOpen, editId, onClose, onSave }: QuotationEditorDialogProps) {
  const editing = typeof editId === "number" && editId > 0;
  const lineState = useEditorLines(isOpen, editId);
  const { lines, setLines, setEntry } = lineState;
  const [client, setClient] = useState<EditorClient | null>(null);
  const [date, setDate] = useState(toLocalIsoDate());
  const [notes, setNotes] = useState("");
  const [number, setNumber] = useState("");
  const [loading, setLoading] = useState(false);
  const [saving, setSaving] = useState(false);
  const [created, setCreated] = useState<{ id: number; number: string } | null>(null);
  const [converting, setConverting] = useState(false);
  const [converted, setConverted] = useState(false);

  useEffect(() => {
    if (!isOpen) return;
    setEntry((current) => ({ ...current, article: null }));
    if (!editing) {
      setClient(null);
      setLines([]);
      setDate(toLocalIsoDate());
      setNotes("");
      setNumber("");
      return;
    }
    let current = true;
    setLoading(true);
    loadQuotationForEdit(editId)
      .then((loaded) => {
        if (!current) return;
        if (!loaded) {
          void showMessage("Devis introuvable.");
          onClose();
          return;
        }
        const header = loaded.header;
        if (header.status === "rejected") {
          void showMessage("Modification interdite : ce devis est rejeté.");
          onClose();
          return;
        }
        setNumber(String(header.document_number ?? ""));
        setClient(header.c_id === null || header.c_id === undefined ? null : editorClientOf(header, "c_id"));
        setDate(String(header.date ?? "").slice(0, 10) || toLocalIsoDate());
        setNotes(String(header.notes ?? ""));
        setLines(loaded.items.map(editorLineFromStored));
      })
      .catch((error: unknown) => {
        if (!current) return;
        console.error("Error loading quotation:", error);
        void showMessage(failureText(error, "Erreur lors du chargement du devis."));
        onClose();
      })
      .finally(() => current && setLoading(false));
    return () => {
      current = false;
    };
    // onClose is the page's; reloading on its identity would reopen the editor's input.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [isOpen, editId]);

  const totals = editorTotals(lines, TOTALS);

  const save = async () => {
    if (!client || lines.length === 0) {
      await showMessage("Veuillez sélectionner un client et ajouter au moins un article");
      return;
    }
    setSaving(true);
    try {
      const items = lineInputs(lines);
      if (editing) {
        await updateQuotation(editId, { client_id: client.id, date, notes, items });
        onSave();
        onClose();
      } else {
        const { id, documentNumber } = await createNumberedQuotation({
          client_id: client.id,
          date,
          status: "draft",
          total_amount: totals.totalAmount,
          notes,
          items,
        });
        setCreated({ id, number: documentNumber });
      }
    } catch (error) {
      console.error("Error saving quotation:", error);
      await showMessage(failureText(error, "Erreur lors de la sauvegarde du devis"));
    } finally {
      setSaving(false);
    }
  };

  const convert = async () => {
    if (!created) return;
    setConverting(true);
    try {
      await convertQuotationToSalesOrder(created.id);
      setConverted(true);
    } catch (error) {
      console.error("Error converting quotation:", error);
      await showMessage(failureText(error, "Erreur lors de la conversion en bon de commande"));
    } finally {
      setConverting(false);
    }
  };

  const closeQuestion = () => {
    setCreated(null);
    setConverted(false);
    setClient(null);
    lineState.clear();
    setDate(toLocalIsoDate());
    setNotes("");
    onSave();
    onClose();
  };

  return (
    <>
      <Dialog open={isOpen && created === null} onOpenChange={(open) => !open && onClose()}>
        <DialogContent className="max-w-[900px]">
          <DialogHeader>
            <DialogTitle>{editing ? `Modifier le devis ${number}` : "Nouveau Devis"}</DialogTitle>
            <DialogDescription>
              {editing
                ? "Modifiez ce devis uniquement. Les autres documents du même flux ne sont pas mis à jour."
                : "Créez un devis. Vous pourrez le convertir en bon de commande après l'enregistrement."}
            </DialogDescription>
          </DialogHeader>
          {loading && <p className="text-muted-foreground">Chargement…</p>}
          <div className="grid grid-cols-2 gap-4">
            <ClientChooser id="quotation-client" client={client} onChoose={setClient} />
            <div className="space-y-1">
              <Label htmlFor="quotation-date">Date *</Label>
              <DatePicker id="quotation-date" value={date} onChange={setDate} allowClear={false} />
            </div>
          </div>
          <div className="space-y-1">
            <Label htmlFor="quotation-notes">Notes (optionnel)</Label>
            <Input id="quotation-notes" placeholder="Conditions, remarques..." value={notes} onChange={(event) => setNotes(event.target.value)} />
          </div>
          <LineEntryRow
            idPrefix="quotation"
            entry={lineState.entry}
            onChange={setEntry}
            onAdd={lineState.addLine}
            defaultTva={lineState.defaultTva}
            defaultTvaFailure={lineState.defaultTvaFailure}
          />
          {lines.length > 0 && (
            <>
              <LinesTable lines={lines} onRemove={lineState.removeLine} />
              <TotalsBox totals={totals} />
            </>
          )}
          <StickyDialogFooter>
            <Button variant="outline" onClick={onClose} disabled={saving}>
              Annuler
            </Button>
            <Button onClick={() => void save()} disabled={saving || loading}>
              {saving ? "Enregistrement..." : editing ? "Enregistrer les modifications" : "Enregistrer le devis"}
            </Button>
          </StickyDialogFooter>
        </DialogContent>
      </Dialog>

      <Dialog open={created !== null}>
        <DialogContent
          className="max-w-md"
          onEscapeKeyDown={(event) => event.preventDefault()}
          onPointerDownOutside={(event) => event.preventDefault()}
          onInteractOutside={(event) => event.preventDefault()}
          hideClose
        >
          {converted ? (
            <>
              <DialogHeader>
                <DialogTitle className="text-green-700">✓ Succès</DialogTitle>
                <DialogDescription>bon de commande créé avec succès</DialogDescription>
              </DialogHeader>
              <DialogFooter>
                <Button onClick={closeQuestion}>Fermer</Button>
              </DialogFooter>
            </>
          ) : (
            <>
              <DialogHeader>
                <DialogTitle className="flex items-center gap-2">
                  <ArrowRight aria-hidden="true" />
                  Convertir en Bon de Commande ?
                </DialogTitle>
                <DialogDescription>
                  Le devis <span className="font-mono">{created?.number}</span> a été enregistré. Souhaitez-vous le convertir
                  immédiatement en Bon de commande ?
                </DialogDescription>
              </DialogHeader>
              <p className="text-sm text-muted-foreground">Toutes les lignes article et les informations client seront copiées automatiquement.</p>
              <DialogFooter>
                <Button variant="outline" onClick={closeQuestion} disabled={converting}>
                  Non, plus tard
                </Button>
                <Button onClick={() => void convert()} disabled={converting}>
                  {converting ? "Conversion..." : "Oui, convertir"}
                </Button>
              </DialogFooter>
            </>
          )}
        </DialogContent>
      </Dialog>
    </>
  );
}
