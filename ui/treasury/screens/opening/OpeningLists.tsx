// The recorded opening items of one kind: type and text filters over the loaded rows, and with
// access the change and delete buttons.
import { useMemo, useState, type ReactNode } from "react";
import { Inbox, Pencil, Search, Trash2 } from "lucide-react";
import { formatDate } from "../../../data/dates";
import { formatAmount } from "../../../data/money";
import { mergeClassNames } from "../../../kit/classNames";
import {
  Badge,
  CodeText,
  IconButton,
  Input,
  Table,
  TableActionsCell,
  TableActionsHead,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../../kit";
import { LongTableBody } from "../../../kit/longTable";
import type { InstrumentType } from "../../instruments/instruments";
import type { OpeningEngagementRow, OpeningInstrumentRow } from "../../opening/openingSituation";
import { OpeningStatusBadge } from "./OpeningStatusBadge";
import { countText, matchesText } from "./openingForms";

type TypeFilter = InstrumentType | "all";

const TYPE_FILTERS: { value: TypeFilter; label: string }[] = [
  { value: "all", label: "Tous" },
  { value: "check", label: "Chèques" },
  { value: "traite", label: "Traites" },
];

interface ListProps<Row> {
  rows: Row[];
  loading: boolean;
  /** Why the rows could not be read, shown in their place; null once they were. */
  failure: string | null;
  onRetry: () => unknown;
  canChange: boolean;
  onEdit: (row: Row) => void;
  onDelete: (row: Row) => void;
}

interface ListShape<Row> {
  title: string;
  placeholder: string;
  typeTone: string;
  emptyText: string;
  heads: string[];
  searched: (row: Row) => (string | null | undefined)[];
  cells: (row: Row) => ReactNode;
}

type OpeningRow = OpeningInstrumentRow | OpeningEngagementRow;

const openingKey = (row: OpeningRow) => row.id;

function OpeningList<Row extends OpeningRow>(props: ListProps<Row> & { shape: ListShape<Row> }) {
  const { rows, loading, failure, onRetry, canChange, onEdit, onDelete, shape } = props;
  const [type, setType] = useState<TypeFilter>("all");
  const [text, setText] = useState("");
  const shown = useMemo(
    () => rows.filter((row) => (type === "all" || row.type === type) && matchesText(shape.searched(row), text)),
    [rows, type, text, shape],
  );
  const columns = shape.heads.length + (canChange ? 1 : 0);
  return (
    <div className="space-y-3">
      <div className="flex flex-wrap items-center gap-3">
        <h3 className="font-semibold">{shape.title}</h3>
        {failure === null && <Badge variant="secondary">{countText(shown.length)}</Badge>}
        <div className="ml-auto flex rounded-md bg-muted p-1" role="group" aria-label="Type">
          {TYPE_FILTERS.map((filter) => (
            <button
              key={filter.value}
              type="button"
              aria-pressed={type === filter.value}
              onClick={() => setType(filter.value)}
              className={mergeClassNames(
                "rounded px-3 py-1 text-sm",
                type === filter.value && (filter.value === "all" ? "bg-white shadow" : shape.typeTone),
              )}
            >
              {filter.label}
            </button>
          ))}
        </div>
        <div className="relative">
          <Search className="absolute left-3 top-3 h-4 w-4 text-muted-foreground" aria-hidden="true" />
          <Input className="pl-9" placeholder={shape.placeholder} value={text} onChange={(event) => setText(event.target.value)} />
        </div>
      </div>
      <Table compact>
        <TableHeader>
          <TableRow>
            {shape.heads.map((head) => (
              <TableHead key={head} className={head === "Montant" ? "text-right" : undefined}>
                {head}
              </TableHead>
            ))}
            {canChange && <TableActionsHead />}
          </TableRow>
        </TableHeader>
        <LongTableBody
          rows={shown}
          rowKey={openingKey}
          colSpan={columns}
          failure={failure}
          onRetry={onRetry}
          loading={loading}
          loadingText="Chargement des opérations…"
          emptyClassName="py-8"
          emptyText={
            <>
              <Inbox className="mx-auto mb-2 h-6 w-6" aria-hidden="true" />
              <div className="font-medium">Aucune opération trouvée</div>
              <div className="text-sm">{rows.length === 0 ? shape.emptyText : "Aucun résultat pour ce filtre."}</div>
            </>
          }
          renderRow={(row, _index, rowProps) => (
            <TableRow {...rowProps} data-opening-id={row.id}>
              {shape.cells(row)}
              {canChange && (
                <TableActionsCell>
                  <IconButton label="Modifier" title="Modifier l'opération" onClick={() => onEdit(row)}>
                    <Pencil aria-hidden="true" />
                  </IconButton>
                  <IconButton label="Supprimer" title="Supprimer l'opération" className="text-red-600" onClick={() => onDelete(row)}>
                    <Trash2 aria-hidden="true" />
                  </IconButton>
                </TableActionsCell>
              )}
            </TableRow>
          )}
        />
      </Table>
    </div>
  );
}

const typeBadge = (type: string) => <Badge variant="outline">{type === "check" ? "Chèque" : "Traite"}</Badge>;

// The cells after the name (and account) columns, shared by both kinds.
function commonCells(row: OpeningRow) {
  return (
    <>
      <TableCell>{typeBadge(row.type)}</TableCell>
      <TableCell className="text-right">{formatAmount(row.amount)}</TableCell>
      <TableCell className="font-mono">{row.reference}</TableCell>
      <TableCell>{formatDate(row.due_date)}</TableCell>
      <TableCell>{row.bank || "—"}</TableCell>
      <TableCell>
        <CodeText text={row.type === "check" ? row.ccb : null} />
      </TableCell>
      <TableCell>
        <OpeningStatusBadge status={row.status} />
      </TableCell>
    </>
  );
}

const INSTRUMENT_SHAPE: ListShape<OpeningInstrumentRow> = {
  title: "Opérations enregistrées (Vers portefeuille)",
  placeholder: "Filtrer client, réf…",
  typeTone: "bg-amber-100 text-amber-800 shadow",
  emptyText: "Les instruments créés apparaîtront ici.",
  heads: ["Date", "Client", "Type", "Montant", "Référence", "Échéance", "Banque", "CCB", "Statut"],
  searched: (row) => [row.client_name, row.reference, row.bank],
  cells: (row) => (
    <>
      <TableCell>{formatDate(row.payment_date)}</TableCell>
      <TableCell>{row.client_name}</TableCell>
      {commonCells(row)}
    </>
  ),
};

const ENGAGEMENT_SHAPE: ListShape<OpeningEngagementRow> = {
  title: "Opérations enregistrées (Engagements bancaires)",
  placeholder: "Filtrer tiers, compte…",
  typeTone: "bg-slate-200 text-slate-800 shadow",
  emptyText: "Les engagements bancaires créés apparaîtront ici.",
  heads: ["Date", "Partie prenante", "Compte bancaire", "Type", "Montant", "Référence", "Échéance", "Banque", "CCB", "Statut"],
  searched: (row) => [row.client_name, row.reference, row.bank, row.deposit_account_name],
  cells: (row) => (
    <>
      <TableCell>{formatDate(row.payment_date)}</TableCell>
      <TableCell>{row.client_name}</TableCell>
      <TableCell>
        {row.deposit_account_name ? (
          <>
            {row.deposit_account_name} <span className="text-muted-foreground">({row.deposit_bank_name})</span>
          </>
        ) : (
          "—"
        )}
      </TableCell>
      {commonCells(row)}
    </>
  ),
};

export function OpeningInstrumentList(props: ListProps<OpeningInstrumentRow>) {
  return <OpeningList {...props} shape={INSTRUMENT_SHAPE} />;
}

export function BankEngagementList(props: ListProps<OpeningEngagementRow>) {
  return <OpeningList {...props} shape={ENGAGEMENT_SHAPE} />;
}
