// The tab "Depuis un Bon de Commande / Devis": finds a sales order, else a quotation, by a typed
// number or suffix, and shows its lines per article with what is left to deliver and the
// quantity to deliver now.
import { memo, useCallback } from "react";
import { Search } from "lucide-react";
import { formatAmount } from "../../../data/money";
import { Button, Input, Label, Table, TableCell, TableHead, TableHeader, TableRow } from "../../../kit";
import { LongTableBody, type LongTableRowProps } from "../../../kit/longTable";
import { findQuotationByNumber, listQuotationLinesByArticle } from "../../services/quotations";
import { findSalesOrderByNumber, getDeliveredQuantitiesForOrder, listSalesOrderLinesByArticle } from "../../services/salesOrders";
import { allDelivered, sourceLinesOf, type SourceLine } from "./deliveryNoteRows";
import { failureText } from "../../../host/failureText";

export interface DeliverySource {
  sourceLabel: "BC" | "DEVIS";
  sourceDocumentNumber: string;
  clientName: string;
  quotationId?: number;
}

export interface SourceSearch {
  text: string;
  searching: boolean;
  error: string;
  source: DeliverySource | null;
  lines: SourceLine[];
  allDelivered: boolean;
  // The found order, kept only while something is left to deliver.
  orderId: number | null;
}

export function emptySourceSearch(): SourceSearch {
  return { text: "", searching: false, error: "", source: null, lines: [], allDelivered: false, orderId: null };
}

type Found = Pick<SourceSearch, "error" | "source" | "lines" | "allDelivered" | "orderId">;

const nothing = (error: string): Found => ({ error, source: null, lines: [], allDelivered: false, orderId: null });

// The order first (whatever its status), then a quotation that is not rejected.
async function findSource(text: string): Promise<Found> {
  const order = await findSalesOrderByNumber(text);
  if (order) {
    const [grouped, delivered] = await Promise.all([listSalesOrderLinesByArticle(order.id), getDeliveredQuantitiesForOrder(order.id)]);
    const lines = sourceLinesOf(grouped, delivered);
    if (lines.length === 0) return nothing("Ce bon de commande n'a aucune ligne article ; impossible de préparer un bon de livraison.");
    const done = allDelivered(lines);
    const source = { sourceLabel: "BC" as const, sourceDocumentNumber: order.document_number, clientName: order.client_name ?? "" };
    return { error: "", source, lines, allDelivered: done, orderId: done ? null : order.id };
  }
  const quotation = await findQuotationByNumber(text);
  if (!quotation) return nothing("Aucun bon de commande ni devis trouvé pour ce numéro.");
  const lines = sourceLinesOf(await listQuotationLinesByArticle(quotation.id));
  if (lines.length === 0) return nothing("Ce devis n'a aucune ligne article ; impossible de préparer un bon de livraison.");
  const source = {
    sourceLabel: "DEVIS" as const,
    sourceDocumentNumber: quotation.document_number,
    clientName: quotation.client_name ?? "",
    quotationId: quotation.id,
  };
  return { error: "", source, lines, allDelivered: false, orderId: null };
}

export interface DeliverySourcePanelProps {
  search: SourceSearch;
  onChange: (update: (current: SourceSearch) => SourceSearch) => void;
}

interface SourceLineRowProps extends LongTableRowProps {
  line: SourceLine;
  index: number;
  locked: boolean;
  onDeliverNow: (index: number, value: string) => void;
}

const SourceLineRow = memo(function SourceLineRow({ line, index, locked, onDeliverNow, ...rowProps }: SourceLineRowProps) {
  return (
    <TableRow {...rowProps}>
      <TableCell>{line.product_name}</TableCell>
      <TableCell>{line.qty_ordered}</TableCell>
      <TableCell>{line.qty_delivered}</TableCell>
      <TableCell>{line.qty_remaining}</TableCell>
      <TableCell>
        <Input
          aria-label={`Qté à livrer maintenant : ${line.product_name}`}
          inputMode="numeric"
          className="w-24"
          value={line.deliver_now}
          disabled={line.qty_remaining <= 0 || locked}
          onChange={(event) => onDeliverNow(index, event.target.value)}
        />
      </TableCell>
      <TableCell>{formatAmount(line.unit_price)}</TableCell>
    </TableRow>
  );
});

export function DeliverySourcePanel({ search, onChange }: DeliverySourcePanelProps) {
  const run = async () => {
    const text = search.text.trim();
    if (!text || search.searching) return;
    onChange((current) => ({ ...current, ...nothing(""), searching: true }));
    try {
      const found = await findSource(text);
      onChange((current) => ({ ...current, ...found }));
    } catch (error) {
      console.error("BL lookup error:", error);
      onChange((current) => ({ ...current, ...nothing(failureText(error, "Erreur lors de la recherche.")) }));
    } finally {
      onChange((current) => ({ ...current, searching: false }));
    }
  };

  const setDeliverNow = useCallback(
    (index: number, value: string) =>
      onChange((current) => ({ ...current, lines: current.lines.map((line, i) => (i === index ? { ...line, deliver_now: value } : line)) })),
    [onChange],
  );

  const { source } = search;
  const isQuotation = source?.sourceLabel === "DEVIS";
  return (
    <div className="space-y-4">
      <div className="space-y-2 rounded-md bg-muted p-3">
        <Label htmlFor="delivery-source-search">Recherche par suffixe / numéro de BC ou Devis</Label>
        <div className="flex gap-2">
          <Input
            id="delivery-source-search"
            placeholder="ex: 01071, BC-01071, DEV-01071"
            value={search.text}
            onChange={(event) => {
              const text = event.target.value;
              onChange((current) => ({ ...current, text }));
            }}
            onKeyDown={(event) => {
              if (event.key === "Enter") {
                event.preventDefault();
                void run();
              }
            }}
          />
          <Button type="button" variant="outline" onClick={() => void run()} disabled={search.searching}>
            <Search aria-hidden="true" />
            {search.searching ? "..." : "Trouver"}
          </Button>
        </div>
        {search.error && <p className="text-sm text-red-600">{search.error}</p>}
      </div>

      {source && search.lines.length > 0 && (
        <div className="space-y-3" data-testid="delivery-source">
          <div className="space-y-1 text-sm">
            <p>
              <span className="font-medium">Source :</span> {isQuotation ? "Devis" : "Bon de commande"}{" "}
              <span className="font-mono">{source.sourceDocumentNumber}</span>
              {isQuotation && <span className="ml-2 rounded bg-blue-100 px-1.5 py-0.5 text-xs text-blue-700">un BC sera créé automatiquement</span>}
            </p>
            <p>
              <span className="font-medium">Client :</span> {source.clientName}
            </p>
          </div>
          {search.allDelivered && (
            <div className="rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900">
              Tout a déjà été livré pour ce document : toutes les quantités commandées ont été couvertes par les bons de livraison existants.
              Aucun nouveau BL n'est nécessaire.
            </div>
          )}
          <div className="space-y-1">
            <Label>Lignes de livraison</Label>
            <p className="text-xs text-muted-foreground">
              {isQuotation
                ? "Saisissez les quantités à livrer sur ce BL. Les quantités proposées proviennent du devis sélectionné."
                : "Saisissez uniquement les quantités livrées sur ce BL. Les quantités déjà livrées sont calculées à partir des BL existants rattachés à ce bon de commande."}
            </p>
          </div>
          <div className="max-h-72 overflow-y-auto rounded-md border">
            <Table aria-label="Lignes de livraison">
              <TableHeader>
                <TableRow>
                  <TableHead>Article</TableHead>
                  <TableHead>Qté commandée</TableHead>
                  <TableHead>Déjà livrée</TableHead>
                  <TableHead>Reste à livrer</TableHead>
                  <TableHead>Qté à livrer maintenant</TableHead>
                  <TableHead>Prix HT</TableHead>
                </TableRow>
              </TableHeader>
              <LongTableBody
                rows={search.lines}
                rowKey={(line) => line.product_id}
                renderRow={(line, index, rowProps) => (
                  <SourceLineRow line={line} index={index} locked={search.allDelivered} onDeliverNow={setDeliverNow} {...rowProps} />
                )}
                colSpan={6}
                emptyText={null}
                estimatedRowHeight={65}
              />
            </Table>
          </div>
        </div>
      )}
    </div>
  );
}
