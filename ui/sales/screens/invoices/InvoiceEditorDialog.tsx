// The one dialog in which a customer invoice is made or changed: from delivery notes of a client, or
// typed line by line; an existing invoice is always edited in the typed layout. It stays mounted with
// its page, so its state lives on between openings until a reset.
import { useCallback, useEffect, useState } from "react";
import { FileText } from "lucide-react";
import { toLocalIsoDate, formatDate } from "../../../data/dates";
import { formatAmount } from "../../../data/money";
import { readTypedAmount } from "../../../data/typedNumber";
import { message as showMessage } from "../../../host/dialog";
import { mergeClassNames } from "../../../kit/classNames";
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
  RowSelectCell,
  StickyDialogFooter,
  Table,
  TableBody,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { ReadFailure } from "../../../kit/readFailure";
import { useRead } from "../../../kit/useRead";
import { failureText } from "../../../host/failureText";
import { loadInvoiceForEdit, updateInvoice } from "../../services/invoiceChanges";
import {
  createInvoiceFromDeliveryNotes,
  createManualInvoice,
  getDeliveryNoteLinesForInvoicing,
  listInvoiceableDeliveryNotes,
  TakenInvoiceNumberError,
  type InvoiceableDeliveryNote,
  type InvoicingLine,
} from "../../services/invoicing";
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

export type InvoiceEditorMode = "from-bl" | "manual";

export interface InvoiceEditorDialogProps {
  isOpen: boolean;
  onClose: () => void;
  onSave: () => void;
  editId?: number | null;
}

const TOTALS = { mode: "line", stamp: TIMBRE_FISCAL_AMOUNT } as const;
const ENTRY_IDS = { quantity: "inv-qty", price: "inv-price", remise: "inv-remise", tva: "inv-tva" } as const;

// A price field's text: empty counts as 0; a text the typed-number rule refuses is no price (NaN),
// which the save refuses.
const priceOf = (text: string | undefined, loaded: number) => {
  if (text === undefined) return loaded;
  if (text.trim() === "") return 0;
  return readTypedAmount(text) ?? Number.NaN;
};

// The ticked notes as one text, whatever the order they were ticked in: the key of the lines that
// belong to them.
const notesKey = (ids: number[]) => [...ids].sort((a, b) => a - b).join(",");
const NO_NOTE_LINES = { key: "", lines: [] as InvoicingLine[] };
// The invoiceable notes last read, with the client they are the notes of.
const NO_NOTES = { clientId: null as number | null, notes: [] as InvoiceableDeliveryNote[] };

const Pill = ({ className, children }: { className: string; children: string }) => (
  <span className={mergeClassNames("rounded-full px-2 py-0.5 text-xs", className)}>{children}</span>
);

function alertSaveError(error: unknown) {
  try {
    const details = failureText(error, String(error));
    void showMessage(`Erreur lors de la sauvegarde de la facture.\n\nDétails: ${details}`);
  } catch {
    void showMessage("Erreur lors de la sauvegarde de la facture");
  }
}

export function InvoiceEditorDialog({ isOpen, onClose, onSave, editId }: InvoiceEditorDialogProps) {
  const editing = typeof editId === "number" && editId > 0;
  const [mode, setMode] = useState<InvoiceEditorMode>("manual");
  const [client, setClient] = useState<EditorClient | null>(null);
  const [date, setDate] = useState(toLocalIsoDate());
  const [notes, setNotes] = useState("");
  const { entry, setEntry, lines, setLines, defaultTva, defaultTvaFailure, addLine, removeLine } = useEditorLines(isOpen, editId);
  const [ticked, setTicked] = useState<number[]>([]);
  const [prices, setPrices] = useState<Record<number, string>>({});
  const [loadingInvoice, setLoadingInvoice] = useState(false);
  const [creating, setCreating] = useState(false);
  const [saving, setSaving] = useState(false);
  const [locked, setLocked] = useState(false);
  const [number, setNumber] = useState("");

  const reset = () => {
    setMode("manual");
    setClient(null);
    setLines([]);
    setDate(toLocalIsoDate());
    setEntry((current) => ({ ...current, article: null, quantity: "1", unitPrice: "0", remise: "0" }));
    setTicked([]);
    setPrices({});
    setLocked(false);
  };

  useEffect(() => {
    if (!isOpen) return;
    if (!editing) {
      reset();
      return;
    }
    let current = true;
    setLoadingInvoice(true);
    loadInvoiceForEdit(editId)
      .then((loaded) => {
        if (!current) return;
        if (!loaded) {
          void showMessage("Facture introuvable.");
          onClose();
          return;
        }
        const { header } = loaded;
        setNumber(String(header.document_number ?? ""));
        setLocked(loaded.linesLocked);
        setMode("manual");
        setClient(editorClientOf(header, "c_id"));
        setDate(String(header.date ?? "").slice(0, 10) || toLocalIsoDate());
        setNotes(String(header.notes ?? ""));
        setLines(loaded.items.map(editorLineFromStored));
      })
      .catch((error: unknown) => {
        if (!current) return;
        console.error("Error loading invoice:", error);
        void showMessage(failureText(error, "Erreur lors du chargement de la facture."));
        onClose();
      })
      .finally(() => current && setLoadingInvoice(false));
    return () => {
      current = false;
    };
    // onClose is the page's; reloading on its identity would drop what the user typed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [isOpen, editId]);

  // Entering "Créer depuis BL", or another client there: the client's invoiceable notes afresh, with
  // none ticked. Notes read for another client are never offered: until the new client's answer,
  // the panel says it is loading.
  const clientId = client?.id ?? null;
  const readingNotes = isOpen && mode === "from-bl" && !editing;
  useEffect(() => {
    if (readingNotes) setTicked([]);
  }, [readingNotes, clientId]);
  const readNotes = useCallback(
    async () => (readingNotes && clientId !== null ? { clientId, notes: await listInvoiceableDeliveryNotes(clientId) } : NO_NOTES),
    [readingNotes, clientId],
  );
  const notesRead = useRead(readNotes, NO_NOTES, "invoiceable BLs");
  const notesPending = notesRead.loading || notesRead.value.clientId !== clientId;
  const invoiceable = notesPending ? NO_NOTES.notes : notesRead.value.notes;

  // Every change of the ticked notes reloads all their lines at their loaded prices, and forgets the
  // prices typed. Only the answer to the latest ticking is kept.
  useEffect(() => setPrices({}), [ticked]);
  const readLines = useCallback(
    async () => (ticked.length === 0 ? NO_NOTE_LINES : { key: notesKey(ticked), lines: await getDeliveryNoteLinesForInvoicing(ticked) }),
    [ticked],
  );
  const linesRead = useRead(readLines, NO_NOTE_LINES, "BL lines");
  // Lines loaded for another set of notes are not shown and cannot be invoiced: right after a tick,
  // before its load has even started, the lines in hand are still those of the previous set.
  const linesPending = linesRead.loading || linesRead.value.key !== notesKey(ticked);
  const noteLines = linesPending ? NO_NOTE_LINES.lines : linesRead.value.lines;

  const toggle = (id: number) => setTicked((current) => (current.includes(id) ? current.filter((x) => x !== id) : [...current, id]));

  const pricedNoteLines = noteLines.map((line) => ({
    source: line,
    line: editorLineFromStored({ ...line, unit_price: priceOf(prices[line.delivery_note_item_id], line.unit_price) }),
  }));
  const manualTotals = editorTotals(lines, TOTALS);
  const noteTotals = editorTotals(
    pricedNoteLines.map((priced) => priced.line),
    TOTALS,
  );

  const createFromNotes = async () => {
    if (!client) return await showMessage("Veuillez d'abord sélectionner un client.");
    if (ticked.length === 0) return await showMessage("Veuillez sélectionner au moins un bon de livraison.");
    if (linesPending) return;
    if (pricedNoteLines.length === 0) return await showMessage("Aucune ligne article à facturer.");
    const invalid = pricedNoteLines.find(({ line }) => !Number.isFinite(line.unit_price) || line.unit_price < 0);
    if (invalid) return await showMessage(`Prix invalide pour « ${invalid.line.product_name} ».`);
    setCreating(true);
    try {
      await createInvoiceFromDeliveryNotes(
        client.id,
        ticked,
        pricedNoteLines.map(({ source, line }) => ({
          delivery_note_id: source.delivery_note_id,
          product_id: source.product_id,
          quantity: source.quantity,
          unit_price: line.unit_price,
          tva_rate: source.tva_rate,
          remise: line.remise,
        })),
        { date },
      );
      reset();
      onSave();
      onClose();
    } catch (error) {
      console.error("Error saving invoice from BL:", error);
      await showMessage(failureText(error, "Erreur lors de la création de la facture."));
    } finally {
      setCreating(false);
    }
  };

  const saveManual = async () => {
    if (!client || (!locked && lines.length === 0)) {
      await showMessage("Veuillez sélectionner un client et ajouter au moins un article");
      return;
    }
    setSaving(true);
    try {
      if (editing) {
        await updateInvoice(editId, { client_id: client.id, date, notes, items: locked ? undefined : lineInputs(lines) });
      } else {
        await createManualInvoice(client.id, lineInputs(lines), { date });
      }
      reset();
      onSave();
      onClose();
    } catch (error) {
      console.error("Error saving invoice:", error);
      if (error instanceof TakenInvoiceNumberError) await showMessage(error.message);
      else alertSaveError(error);
    } finally {
      setSaving(false);
    }
  };

  const fromNotes = !editing && mode === "from-bl";
  const tvaLabel = `TVA (${lines.map((line) => `${line.tva_rate}%`).join(" + ")}):`;
  const tickedNumbers = ticked.map((id) => invoiceable.find((note) => note.id === id)?.document_number ?? "").join(", ");

  return (
    <Dialog open={isOpen} onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-[960px]">
        <DialogHeader>
          <DialogTitle>{editing ? `Modifier la facture ${number}` : "Nouvelle facture client"}</DialogTitle>
          <DialogDescription>
            {editing ? (
              "Modifiez cette facture uniquement."
            ) : (
              <>
                Créez une facture en partant d'un ou plusieurs <strong>bons de livraison</strong> du client, ou saisissez-la{" "}
                <strong>manuellement</strong>. TVA personnalisable par ligne — taux par défaut <strong>{`${defaultTva}%`}</strong>.
              </>
            )}
          </DialogDescription>
        </DialogHeader>
        {loadingInvoice && <p className="text-muted-foreground">Chargement…</p>}
        {locked && (
          <p className="rounded-md border border-amber-200 bg-amber-50 p-2 text-sm text-amber-800">
            Facture entièrement payée : seuls la date, le client et les notes peuvent être modifiés.
          </p>
        )}
        {!editing && (
          <div className="flex gap-4 border-b" role="tablist">
            {(
              [
                ["from-bl", "Créer depuis BL"],
                ["manual", "Saisie manuelle"],
              ] as const
            ).map(([value, label]) => (
              <button
                key={value}
                type="button"
                role="tab"
                aria-selected={mode === value}
                onClick={() => setMode(value)}
                className={mergeClassNames("px-3 py-2 text-sm", mode === value && "border-b-2 border-blue-600 font-semibold text-blue-600")}
              >
                {label}
              </button>
            ))}
          </div>
        )}

        {fromNotes ? (
          <div className="space-y-4">
            <p className="rounded-md border border-blue-200 bg-blue-50 p-2 text-sm text-blue-800">
              <strong>Étapes :</strong> 1) Sélectionnez le client. 2) Cochez les BL non facturés à inclure. 3) Modifiez les prix de vente si
              besoin. 4) Enregistrez la facture. Les BL sélectionnés seront marqués comme facturés et conservent leur numéro d'origine.
            </p>
            <div className="grid grid-cols-2 gap-4">
              <ClientChooser id="inv-bl-client" client={client} onChoose={setClient} />
              <div className="space-y-1">
                <Label htmlFor="inv-bl-date">Date *</Label>
                <DatePicker id="inv-bl-date" value={date} onChange={setDate} allowClear={false} />
              </div>
            </div>
            {client && (
              <section className="space-y-2 rounded-md border p-3" aria-label="Bons de livraison non facturés">
                <h3 className="flex items-center gap-2 text-sm font-semibold">
                  <FileText className="h-4 w-4" aria-hidden="true" />
                  Bons de livraison non facturés
                </h3>
                {notesRead.failure !== null ? (
                  <ReadFailure reason={notesRead.failure} onRetry={notesRead.reload} />
                ) : notesPending ? (
                  <p className="text-muted-foreground">Chargement…</p>
                ) : invoiceable.length === 0 ? (
                  <p className="rounded-md border border-amber-200 bg-amber-50 p-2 text-sm text-amber-800">
                    Aucun bon de livraison facturable pour ce client.
                  </p>
                ) : (
                  <div className="max-h-[260px] overflow-y-auto">
                    <Table>
                      <TableHeader>
                        <TableRow>
                          <TableHead />
                          <TableHead>Numéro</TableHead>
                          <TableHead>Date</TableHead>
                          <TableHead>Lignes</TableHead>
                          <TableHead>Total HT</TableHead>
                        </TableRow>
                      </TableHeader>
                      <TableBody>
                        {invoiceable.map((note) => (
                          <TableRow key={note.id} className="cursor-pointer" onClick={() => toggle(note.id)}>
                            <RowSelectCell
                              label={`Sélectionner ${note.document_number}`}
                              checked={ticked.includes(note.id)}
                              onToggle={() => toggle(note.id)}
                            />
                            <TableCell className="font-mono">{note.document_number}</TableCell>
                            <TableCell>{formatDate(note.date)}</TableCell>
                            <TableCell>{note.line_count}</TableCell>
                            <TableCell>{formatAmount(note.total_ht)}</TableCell>
                          </TableRow>
                        ))}
                      </TableBody>
                    </Table>
                  </div>
                )}
              </section>
            )}
            {ticked.length > 0 && (
              <section className="space-y-2 rounded-md border p-3" aria-label="Lignes facturables">
                <h3 className="text-sm font-semibold">
                  Lignes facturables{" "}
                  <span className="text-xs font-normal text-muted-foreground">
                    (modifiez le prix unitaire ci-dessous — le BL d'origine reste inchangé)
                  </span>
                </h3>
                {linesRead.failure !== null ? (
                  <ReadFailure reason={linesRead.failure} onRetry={linesRead.reload} />
                ) : linesPending ? (
                  <p className="text-muted-foreground">Chargement des lignes…</p>
                ) : pricedNoteLines.length === 0 ? (
                  <p className="text-muted-foreground">Aucune ligne dans les BL sélectionnés.</p>
                ) : (
                  <div className="max-h-[320px] overflow-y-auto">
                    <Table>
                      <TableHeader>
                        <TableRow>
                          <TableHead>BL</TableHead>
                          <TableHead>Article</TableHead>
                          <TableHead>Qté</TableHead>
                          <TableHead>Prix HT</TableHead>
                          <TableHead>Remise %</TableHead>
                          <TableHead>TVA %</TableHead>
                          <TableHead>Total HT</TableHead>
                        </TableRow>
                      </TableHeader>
                      <TableBody>
                        {pricedNoteLines.map(({ source, line }) => (
                          <TableRow key={source.delivery_note_item_id}>
                            <TableCell className="font-mono">{source.delivery_note_number}</TableCell>
                            <TableCell>{line.product_name}</TableCell>
                            <TableCell>{line.quantity}</TableCell>
                            <TableCell>
                              <DecimalInput
                                aria-label={`Prix HT ${line.product_name}`}
                                className="w-32"
                                value={prices[source.delivery_note_item_id] ?? String(source.unit_price)}
                                onChange={(event) => setPrices((current) => ({ ...current, [source.delivery_note_item_id]: event.target.value }))}
                              />
                            </TableCell>
                            <TableCell>
                              {line.remise > 0 ? <Pill className="bg-rose-100 text-rose-700">{`${line.remise}%`}</Pill> : "—"}
                            </TableCell>
                            <TableCell>
                              <Pill className="bg-blue-100 text-blue-700">{`${line.tva_rate}%`}</Pill>
                            </TableCell>
                            <TableCell>{formatAmount(line.total)}</TableCell>
                          </TableRow>
                        ))}
                      </TableBody>
                    </Table>
                  </div>
                )}
              </section>
            )}
            {pricedNoteLines.length > 0 && (
              <TotalsBox
                totals={noteTotals}
                before={
                  <div className="flex justify-between gap-8">
                    <span>BL inclus :</span>
                    <span className="font-mono">{tickedNumbers}</span>
                  </div>
                }
              />
            )}
          </div>
        ) : (
          <div className="space-y-4">
            <div className="grid grid-cols-2 gap-4">
              <ClientChooser id="inv-client" client={client} onChoose={setClient} />
              <div className="space-y-1">
                <Label htmlFor="inv-date">Date *</Label>
                <DatePicker id="inv-date" value={date} onChange={setDate} allowClear={false} />
              </div>
            </div>
            {editing && (
              <div className="space-y-1">
                <Label htmlFor="inv-notes">Notes</Label>
                <Input id="inv-notes" value={notes} onChange={(event) => setNotes(event.target.value)} />
              </div>
            )}
            {!locked && (
              <LineEntryRow
                idPrefix="inv"
                fieldIds={ENTRY_IDS}
                entry={entry}
                onChange={setEntry}
                onAdd={addLine}
                defaultTva={defaultTva}
                defaultTvaFailure={defaultTvaFailure}
              />
            )}
            {lines.length > 0 && (
              <>
                <LinesTable lines={lines} onRemove={locked ? undefined : removeLine} />
                <TotalsBox totals={manualTotals} tvaLabel={tvaLabel} />
              </>
            )}
          </div>
        )}

        <StickyDialogFooter>
          <Button variant="outline" onClick={onClose} disabled={creating}>
            Annuler
          </Button>
          {fromNotes ? (
            <Button
              onClick={() => void createFromNotes()}
              disabled={creating || !client || ticked.length === 0 || linesPending || pricedNoteLines.length === 0}
            >
              {creating ? "Création…" : "Créer la facture"}
            </Button>
          ) : (
            <Button onClick={() => void saveManual()} disabled={loadingInvoice || saving}>
              {saving ? "Enregistrement..." : editing ? "Enregistrer les modifications" : "Enregistrer la facture"}
            </Button>
          )}
        </StickyDialogFooter>
      </DialogContent>
    </Dialog>
  );
}
