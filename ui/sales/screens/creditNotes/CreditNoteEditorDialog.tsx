import { useEffect, useRef, useState } from "react";
import { AlertTriangle, FileText, Search } from "lucide-react";
import { toLocalIsoDate } from "../../../data/dates";
import { exceeds, formatAmount } from "../../../data/money";
import { message as showMessage } from "../../../host/dialog";
import {
  Button,
  DecimalInput,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
  StickyDialogFooter,
  Table,
  TableBody,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../../kit";
import { mergeClassNames } from "../../../kit/classNames";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import {
  createCreditNote,
  findInvoiceForCreditNote,
  getCreditNote,
  getCreditNoteItems,
  loadInvoiceForCreditNote,
  updateCreditNote,
  type CreditNoteInvoice,
} from "../../services/creditNotes";
import {
  editLinesOf,
  editorLinesOf,
  editorTotals,
  fillFull,
  fillPartial,
  isAboveRemaining,
  isFullyCredited,
  lineAmount,
  linesToSave,
  quantityRefusal,
  returnsOf,
  type CreditNoteEditorLine,
} from "./creditNoteLines";
import { ErrorBox } from "./dialogParts";
import { ReturnToStockTick } from "./ReturnToStockTick";
import { useGuardedSubmit } from "./useGuardedSubmit";
import { failureText } from "../../../host/failureText";

export interface CreditNoteEditorDialogProps {
  isOpen: boolean;
  onClose: () => void;
  onSaved: () => void;
  // The credit note to edit; absent, null or not above 0 for a new one.
  editId?: number | null;
}

type CreditNoteType = "full" | "partial";

// Makes a credit note from the lines of one customer invoice, or changes the lines and date of one
// that nothing has used yet.
export function CreditNoteEditorDialog({ isOpen, onClose, onSaved, editId }: CreditNoteEditorDialogProps) {
  const editingId = typeof editId === "number" && editId > 0 ? editId : 0;
  const isEdit = editingId > 0;
  const [searchText, setSearchText] = useState("");
  const [searching, setSearching] = useState(false);
  const [searchError, setSearchError] = useState("");
  const [invoice, setInvoice] = useState<CreditNoteInvoice | null>(null);
  const [lines, setLines] = useState<CreditNoteEditorLine[]>([]);
  const [type, setType] = useState<CreditNoteType>("partial");
  const [date, setDate] = useState(() => toLocalIsoDate());
  const { saving, error: saveError, setError: setSaveError, submit } = useGuardedSubmit();
  const [loading, setLoading] = useState(false);
  const [number, setNumber] = useState("");
  // Only the latest search may show its answer.
  const latestSearch = useRef(0);

  useEffect(() => {
    if (!isOpen) return;
    setSearchText("");
    setSearchError("");
    setInvoice(null);
    setLines([]);
    setSaveError("");
    setType("partial");
    setDate(toLocalIsoDate());
    setNumber("");
    latestSearch.current++;
    if (!isEdit) return;

    let current = true;
    const refuse = (message: string) => {
      if (!current) return;
      void showMessage(message);
      onClose();
    };
    setLoading(true);
    void (async () => {
      try {
        const note = await getCreditNote(editingId);
        if (!note) return refuse("Avoir introuvable.");
        if (note.status !== "available" || exceeds(note.used_amount, 0) || exceeds(note.refunded_amount, 0)) {
          return refuse("Modification interdite : cet avoir a déjà été utilisé ou remboursé.");
        }
        const items = await getCreditNoteItems(editingId);
        const loaded = await loadInvoiceForCreditNote(note.invoice_id, editingId);
        if (!loaded) return refuse("Facture d'origine introuvable.");
        if (!current) return;
        setNumber(note.document_number);
        setDate(String(note.date ?? "").slice(0, 10) || toLocalIsoDate());
        setInvoice(loaded.invoice);
        setLines(editLinesOf(loaded.lines, items));
      } catch (failure) {
        console.error("Failed to load credit note:", failure);
        refuse(failureText(failure, "Erreur lors du chargement de l'avoir."));
      } finally {
        if (current) setLoading(false);
      }
    })();
    return () => {
      current = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- loaded on opening only, not on a new onClose
  }, [isOpen, editingId]);

  const search = async () => {
    const text = searchText.trim();
    if (!text) return;
    const ticket = ++latestSearch.current;
    const isLatest = () => ticket === latestSearch.current;
    setSearching(true);
    setSearchError("");
    setInvoice(null);
    setLines([]);
    try {
      const invoiceId = await findInvoiceForCreditNote(text);
      const loaded = invoiceId === null ? null : await loadInvoiceForCreditNote(invoiceId);
      if (!isLatest()) return;
      if (!loaded) {
        setSearchError("Aucune facture client trouvée pour ce numéro / suffixe.");
        return;
      }
      setInvoice(loaded.invoice);
      setLines(editorLinesOf(loaded.lines));
    } catch (failure) {
      console.error("Failed to search invoice for credit note:", failure);
      if (isLatest()) setSearchError(failureText(failure, "Erreur lors de la recherche."));
    } finally {
      if (isLatest()) setSearching(false);
    }
  };

  const setLine = (index: number, change: Partial<CreditNoteEditorLine>) =>
    setLines((previous) => previous.map((line, at) => (at === index ? { ...line, ...change } : line)));

  const fullyCredited = invoice !== null && isFullyCredited(lines);
  const totals = editorTotals(lines);
  const canSave = invoice !== null && !(fullyCredited && !isEdit) && totals.total > 0 && !saving && !loading;

  const save = async () => {
    if (!invoice) return;
    const checked = linesToSave(lines);
    await submit(
      "error" in checked ? checked.error : null,
      async () => {
        if ("error" in checked) return;
        if (isEdit) await updateCreditNote(editingId, { date, lines: checked.lines });
        else await createCreditNote({ invoiceId: invoice.invoiceId, date, lines: checked.lines });
        onSaved();
        onClose();
      },
      {
        log: "Failed to save credit note:",
        fallback: isEdit ? "Erreur lors de la modification de l'avoir." : "Erreur lors de la création de l'avoir.",
      },
    );
  };

  const chooseType = (next: CreditNoteType) => {
    setType(next);
    setLines((previous) => (next === "full" ? fillFull(previous) : fillPartial(previous)));
  };

  return (
    <Dialog open={isOpen} onOpenChange={(next) => !next && !saving && onClose()}>
      <DialogContent className="max-w-5xl">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <FileText className="h-5 w-5" aria-hidden="true" />
            {isEdit ? `Modifier l'avoir ${number}` : "Nouvelle Facture d'Avoir"}
          </DialogTitle>
          <DialogDescription>
            {isEdit
              ? "Modifiez cet avoir uniquement."
              : "Sélectionnez une facture client existante puis choisissez Avoir total ou Avoir partiel. Les services ne sont jamais remis en stock."}
          </DialogDescription>
        </DialogHeader>

        {loading ? (
          <p className="py-8 text-center text-muted-foreground">Chargement…</p>
        ) : (
          <div className="space-y-4">
            {isEdit ? (
              invoice && (
                <div className="rounded-md border bg-muted/40 p-3 text-sm">
                  <div>
                    Facture d'origine : <span className="font-mono">{invoice.document_number}</span>
                  </div>
                  <div>Client : {invoice.client_name}</div>
                </div>
              )
            ) : (
              <>
                <div className="space-y-2 rounded-md bg-muted p-3">
                  <Label htmlFor="cn-invoice-search">Rechercher la facture client (numéro / suffixe)</Label>
                  <div className="flex gap-2">
                    <Input
                      id="cn-invoice-search"
                      placeholder="ex: FC-01126, 01126"
                      value={searchText}
                      onChange={(event) => setSearchText(event.target.value)}
                      onKeyDown={(event) => {
                        if (event.key === "Enter") {
                          event.preventDefault();
                          void search();
                        }
                      }}
                    />
                    <Button type="button" disabled={searching} onClick={() => void search()}>
                      <Search aria-hidden="true" />
                      {searching ? "..." : "Trouver"}
                    </Button>
                  </div>
                  {searchError && (
                    <p className="flex items-center gap-1 text-sm text-red-600" role="alert">
                      <AlertTriangle className="h-4 w-4" aria-hidden="true" />
                      {searchError}
                    </p>
                  )}
                </div>
                {invoice && (
                  <div className="space-y-1 text-sm" data-testid="cn-invoice-found">
                    <div>
                      Facture : <span className="font-mono">{invoice.document_number}</span>
                    </div>
                    <div>
                      Client : {invoice.client_name}
                      {invoice.client_societe && <span className="text-muted-foreground">{` — ${invoice.client_societe}`}</span>}
                    </div>
                    <div>Total facture : {formatAmount(invoice.total_amount)}</div>
                  </div>
                )}
              </>
            )}

            {fullyCredited ? (
              <div className="rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-800" role="status">
                Toutes les lignes de cette facture ont déjà été créditées par des avoirs précédents — impossible d'en créer un nouveau.
              </div>
            ) : (
              invoice && (
                <CreditNoteForm
                  isEdit={isEdit}
                  date={date}
                  onDateChange={setDate}
                  type={type}
                  onTypeChange={chooseType}
                  lines={lines}
                  onLineChange={setLine}
                  totals={totals}
                />
              )
            )}

            <ErrorBox error={saveError} />
          </div>
        )}

        <StickyDialogFooter>
          <Button variant="outline" disabled={saving} onClick={onClose}>
            Annuler
          </Button>
          <Button disabled={!canSave} onClick={() => void save()}>
            {saving ? "Enregistrement..." : isEdit ? "Enregistrer les modifications" : "Créer la Facture d'Avoir"}
          </Button>
        </StickyDialogFooter>
      </DialogContent>
    </Dialog>
  );
}

interface CreditNoteFormProps {
  isEdit: boolean;
  date: string;
  onDateChange: (date: string) => void;
  type: CreditNoteType;
  onTypeChange: (type: CreditNoteType) => void;
  lines: CreditNoteEditorLine[];
  onLineChange: (index: number, change: Partial<CreditNoteEditorLine>) => void;
  totals: { subtotal: number; tva: number; total: number };
}

const typeButtonClass = (selected: boolean) =>
  mergeClassNames("rounded-md border p-3 text-sm font-medium", selected ? "border-blue-600 bg-blue-50 text-blue-700" : "border-input hover:bg-muted");

function CreditNoteForm({ isEdit, date, onDateChange, type, onTypeChange, lines, onLineChange, totals }: CreditNoteFormProps) {
  const returns = returnsOf(lines);
  return (
    <div className="space-y-4">
      <div className="grid grid-cols-2 gap-4">
        <div className="space-y-1">
          <Label htmlFor="cn-date">Date *</Label>
          <DatePicker id="cn-date" value={date} onChange={onDateChange} allowClear={false} />
        </div>
        {!isEdit && (
          <div className="space-y-1">
            <Label>Type d'avoir *</Label>
            <div className="grid grid-cols-2 gap-2">
              <button type="button" aria-pressed={type === "full"} className={typeButtonClass(type === "full")} onClick={() => onTypeChange("full")}>
                Avoir total
              </button>
              <button
                type="button"
                aria-pressed={type === "partial"}
                className={typeButtonClass(type === "partial")}
                onClick={() => onTypeChange("partial")}
              >
                Avoir partiel
              </button>
            </div>
          </div>
        )}
      </div>

      <div className="max-h-80 overflow-y-auto rounded-md border">
        <Table>
          <TableHeader>
            <TableRow>
              <TableHead>Article</TableHead>
              <TableHead className="text-right">Qté facturée</TableHead>
              <TableHead className="text-right">Déjà créditée</TableHead>
              <TableHead className="text-right">Reste créditable</TableHead>
              <TableHead className="text-right">PUHT</TableHead>
              <TableHead className="text-right">Remise %</TableHead>
              <TableHead className="text-right">TVA %</TableHead>
              <TableHead>Qté avoir</TableHead>
              <TableHead>Retour au stock</TableHead>
              <TableHead className="text-right">Total HT</TableHead>
            </TableRow>
          </TableHeader>
          <TableBody>
            {lines.map((line, index) => (
              <TableRow key={line.invoice_item_id} className={isAboveRemaining(line) ? "bg-red-50" : undefined} data-above={isAboveRemaining(line) || undefined}>
                <TableCell>
                  {line.product_name}
                  {line.is_service === 1 && <span className="ml-2 rounded bg-violet-100 px-1.5 py-0.5 text-xs text-violet-700">Service</span>}
                </TableCell>
                <TableCell className="text-right">{line.quantity_original}</TableCell>
                <TableCell className="text-right text-amber-700">{line.quantity_already_avoir}</TableCell>
                <TableCell className="text-right">{line.quantity_remaining}</TableCell>
                <TableCell className="text-right">{formatAmount(line.unit_price)}</TableCell>
                <TableCell className="text-right">{line.remise > 0 ? `${line.remise}%` : "—"}</TableCell>
                <TableCell className="text-right">{`${line.tva_rate}%`}</TableCell>
                <TableCell>
                  <DecimalInput
                    className="w-20"
                    negative
                    aria-label={`Qté avoir ${line.product_name}`}
                    value={line.qty_input}
                    refusal={quantityRefusal(line)}
                    disabled={line.quantity_remaining === 0}
                    onChange={(event) => onLineChange(index, { qty_input: event.target.value })}
                  />
                </TableCell>
                <TableCell>
                  {line.is_service === 1 ? (
                    <span className="italic text-muted-foreground">Service</span>
                  ) : (
                    <ReturnToStockTick
                      line={line}
                      returned={returns.get(line.invoice_item_id) ?? 0}
                      onChange={(returnToStock) => onLineChange(index, { return_to_stock: returnToStock })}
                    />
                  )}
                </TableCell>
                <TableCell className="text-right">{formatAmount(lineAmount(line))}</TableCell>
              </TableRow>
            ))}
          </TableBody>
        </Table>
      </div>

      <div className="ml-auto w-80 space-y-1 rounded-md border bg-muted/40 p-3 text-sm" data-testid="cn-totals">
        <div className="flex justify-between">
          <span>Sous-total HT :</span>
          <span>{formatAmount(totals.subtotal)}</span>
        </div>
        <div className="flex justify-between text-amber-700">
          <span>TVA :</span>
          <span>{formatAmount(totals.tva)}</span>
        </div>
        <div className="flex justify-between text-lg font-bold text-blue-700">
          <span>Total Avoir TTC :</span>
          <span>{formatAmount(totals.total)}</span>
        </div>
        <p className="text-xs text-muted-foreground">Le total TTC ci-dessus correspond au montant de crédit alloué au client.</p>
      </div>
    </div>
  );
}
