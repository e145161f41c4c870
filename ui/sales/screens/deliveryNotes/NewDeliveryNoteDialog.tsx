// Creates a delivery note, either as a partial delivery of a sales order (or of a quotation, whose
// order is found or made on the way) found by its number, or typed in by hand. Both ways warn
// before the stock goes negative; the services number, finalize and book the note.
import { useEffect, useRef, useState } from "react";
import { Plus } from "lucide-react";
import { toLocalIsoDate } from "../../../data/dates";
import { confirmAction } from "../../../host/confirmAction";
import { message as showMessage } from "../../../host/dialog";
import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle, Label, NativeSelect, StickyDialogFooter } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { failureText } from "../../../host/failureText";
import { checkStockShortfall, createDeliveryNote, createPartialDeliveryNote, type QuantityMap } from "../../services/deliveryNotes";
import { ensureSalesOrderForQuotation } from "../../services/quotations";
import { ClientChooser, editorTotals, LineEntryRow, lineInputs, LinesTable, TotalsBox, useEditorLines, type EditorClient } from "../common";
import { DeliverySourcePanel, emptySourceSearch, type SourceSearch } from "./DeliverySourcePanel";
import {
  DELIVERY_ADD_REFUSAL,
  DELIVERY_TOTALS,
  proposedWarehouseId,
  quantitiesToDeliver,
  stockQuantitiesOf,
  stockShortfallWarning,
  type StockSetup,
} from "./deliveryNoteRows";

type Mode = "from-bc" | "manual";

export interface NewDeliveryNoteDialogProps {
  isOpen: boolean;
  onClose: () => void;
  onCreated: () => void;
  stock: StockSetup;
  exitWarehouse: string;
  onExitWarehouseChange: (warehouseId: string) => void;
}

const failureMessage = (error: unknown) => failureText(error, "Erreur lors de la création du bon de livraison");

// True when the delivery may go on: no shortfall, or the user confirmed it.
async function stockAccepted(quantities: QuantityMap, warehouseId: number | null): Promise<boolean> {
  const shortfalls = await checkStockShortfall(quantities, warehouseId);
  return shortfalls.length === 0 || confirmAction(stockShortfallWarning(shortfalls), "Stock insuffisant");
}

export function NewDeliveryNoteDialog({ isOpen, onClose, onCreated, stock, exitWarehouse, onExitWarehouseChange }: NewDeliveryNoteDialogProps) {
  const [mode, setMode] = useState<Mode>("from-bc");
  const [search, setSearch] = useState<SourceSearch>(emptySourceSearch);
  const [client, setClient] = useState<EditorClient | null>(null);
  const [date, setDate] = useState(toLocalIsoDate());
  const [creating, setCreating] = useState(false);
  // Taken at the click, before the stock check and its question, so a second click cannot start
  // a second creation while the first one is still asking.
  const creatingRef = useRef(false);
  const lineState = useEditorLines(isOpen, null, DELIVERY_ADD_REFUSAL);
  const { lines, clear: clearLines, setEntry } = lineState;

  const resetManual = () => {
    setClient(null);
    setDate(toLocalIsoDate());
    clearLines();
    setEntry((entry) => ({ ...entry, quantity: "1", unitPrice: "0", remise: "0" }));
  };

  useEffect(() => {
    if (!isOpen) return;
    setMode("from-bc");
    setSearch(emptySourceSearch());
    resetManual();
    // Reset once per opening only.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [isOpen]);

  const warehouseId = stock.advanced && exitWarehouse !== "" ? Number(exitWarehouse) : null;
  const warehouseMissing = stock.advanced && exitWarehouse === "";
  const { source } = search;
  const fromSourceBlocked =
    search.allDelivered ||
    !source ||
    (source.sourceLabel === "BC" && search.orderId === null) ||
    (source.sourceLabel === "DEVIS" && !source.quotationId) ||
    search.lines.length === 0;
  const createDisabled = creating || warehouseMissing || (mode === "from-bc" ? fromSourceBlocked : !client || lines.length === 0);

  // Runs `work` once at a time, from the click to its end.
  const guarded = async (work: () => Promise<void>) => {
    if (creatingRef.current) return;
    creatingRef.current = true;
    setCreating(true);
    try {
      await work();
    } finally {
      creatingRef.current = false;
      setCreating(false);
    }
  };

  const createFromSource = () =>
    guarded(async () => {
      const read = quantitiesToDeliver(search.lines);
      if ("refusal" in read) {
        await showMessage(read.refusal);
        return;
      }
      try {
        if (!(await stockAccepted(read.quantities, warehouseId))) return;
        const orderId = source?.sourceLabel === "DEVIS" && source.quotationId ? await ensureSalesOrderForQuotation(source.quotationId) : search.orderId;
        if (orderId === null) return;
        await createPartialDeliveryNote(orderId, read.quantities, warehouseId);
        onClose();
        setSearch((current) => ({ ...current, orderId: null, source: null, lines: [], allDelivered: false }));
        onCreated();
        await showMessage("Bon de livraison créé avec succès");
      } catch (error) {
        console.error("Failed to create BL:", error);
        await showMessage(failureMessage(error));
      }
    });

  const createManual = () =>
    guarded(async () => {
      if (!client) {
        await showMessage("Veuillez sélectionner un client.");
        return;
      }
      if (lines.length === 0) {
        await showMessage("Veuillez ajouter au moins un article.");
        return;
      }
      try {
        const quantities = stockQuantitiesOf(lines);
        if ((quantities as Map<number, number>).size > 0 && !(await stockAccepted(quantities, warehouseId))) return;
        await createDeliveryNote(client.id, lineInputs(lines), { warehouseId, date });
        onClose();
        resetManual();
        onCreated();
        await showMessage("Bon de livraison créé avec succès");
      } catch (error) {
        console.error("Failed to create manual BL:", error);
        await showMessage(failureMessage(error));
      }
    });

  const proposed = proposedWarehouseId(stock);
  const tabClass = (tab: Mode) =>
    `border-b-2 px-3 py-2 text-sm font-medium ${mode === tab ? "border-green-600 text-green-700" : "border-transparent text-muted-foreground"}`;

  return (
    <Dialog open={isOpen} onOpenChange={(open) => !open && !creating && onClose()}>
      <DialogContent className="max-w-[960px]">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Plus className="h-5 w-5 text-green-600" aria-hidden="true" />
            Créer un bon de livraison
          </DialogTitle>
          <DialogDescription>
            Créez un BL à partir d'un <strong>bon de commande</strong> ou d'un <strong>devis</strong> existant (recherche par suffixe), ou
            saisissez-le <strong>manuellement</strong> avec les articles et quantités de votre choix.
          </DialogDescription>
        </DialogHeader>
        <div className="flex gap-2 border-b" role="tablist">
          <button type="button" role="tab" aria-selected={mode === "from-bc"} className={tabClass("from-bc")} onClick={() => setMode("from-bc")}>
            Depuis un Bon de Commande / Devis
          </button>
          <button type="button" role="tab" aria-selected={mode === "manual"} className={tabClass("manual")} onClick={() => setMode("manual")}>
            Saisie manuelle
          </button>
        </div>

        {mode === "from-bc" ? (
          <DeliverySourcePanel search={search} onChange={setSearch} />
        ) : (
          <div className="space-y-4">
            <div className="grid grid-cols-2 gap-4">
              <ClientChooser id="delivery-new-client" client={client} onChoose={setClient} disabled={creating} />
              <div className="space-y-1">
                <Label htmlFor="delivery-new-date">Date *</Label>
                <DatePicker id="delivery-new-date" value={date} onChange={setDate} allowClear={false} />
              </div>
            </div>
            <LineEntryRow
              idPrefix="delivery-new"
              entry={lineState.entry}
              onChange={setEntry}
              onAdd={lineState.addLine}
              defaultTva={lineState.defaultTva}
              defaultTvaFailure={lineState.defaultTvaFailure}
              disabled={creating}
            />
            {lines.length > 0 && (
              <>
                <LinesTable lines={lines} onRemove={lineState.removeLine} showTvaAmount showServiceTag />
                <TotalsBox totals={editorTotals(lines, DELIVERY_TOTALS)} showStamp={false} totalLabel="Total :" />
              </>
            )}
          </div>
        )}

        {stock.advanced && stock.warehouses.length > 0 && (
          <div className="space-y-1">
            <Label htmlFor="delivery-exit-warehouse">Entrepôt de sortie *</Label>
            <NativeSelect id="delivery-exit-warehouse" value={exitWarehouse} onChange={(event) => onExitWarehouseChange(event.target.value)}>
              {exitWarehouse === "" && <option value="">Sélectionner un entrepôt</option>}
              {stock.warehouses.map((warehouse) => (
                <option key={warehouse.id} value={String(warehouse.id)}>
                  {`${warehouse.name}${warehouse.id === proposed ? " (par défaut)" : ""}`}
                </option>
              ))}
            </NativeSelect>
          </div>
        )}

        <StickyDialogFooter>
          <Button variant="outline" onClick={onClose} disabled={creating}>
            Annuler
          </Button>
          <Button onClick={() => void (mode === "from-bc" ? createFromSource() : createManual())} disabled={createDisabled}>
            {creating ? "Création..." : "Créer le BL"}
          </Button>
        </StickyDialogFooter>
      </DialogContent>
    </Dialog>
  );
}
