// The list of active clients, with the statement, edit and delete actions of each row.
import { memo } from "react";
import { FileText, Pencil, Trash2 } from "lucide-react";
import { clientManagerLabel, clientNameLabel } from "../../data/clientName";
import {
  IconButton,
  Table,
  TableActionsCell,
  TableActionsHead,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
  TruncatedText,
} from "../../kit";
import { LongTableBody, type LongTableRowProps } from "../../kit/longTable";
import type { ClientRecord } from "../services/clients";

export interface ClientsTableProps {
  clients: ClientRecord[];
  canEdit: boolean;
  onViewFiche?: (client: ClientRecord) => void;
  onEdit: (client: ClientRecord) => void;
  onDelete: (client: ClientRecord) => void;
  /** Why the clients could not be read, shown in place of the rows; null once they were. */
  failure: string | null;
  onRetry: () => unknown;
}

const COLUMNS = [
  "Code client",
  clientNameLabel,
  clientManagerLabel,
  "Identifiant (MF / CIN)",
  "Ville",
  "Pays",
  "Téléphone",
  "Email",
];

type ClientRowProps = Pick<ClientsTableProps, "canEdit" | "onViewFiche" | "onEdit" | "onDelete"> & { client: ClientRecord } & LongTableRowProps;

const ClientRow = memo(function ClientRow({ client, canEdit, onViewFiche, onEdit, onDelete, ...rowProps }: ClientRowProps) {
  return (
    <TableRow {...rowProps}>
      <TableCell className="font-mono">{client.id ?? "—"}</TableCell>
      <TableCell className="font-medium">{client.societe}</TableCell>
      <TableCell>{client.nom}</TableCell>
      <TableCell>{(client.identifiant ?? "").trim() ? client.identifiant : "—"}</TableCell>
      <TableCell>{client.ville}</TableCell>
      <TableCell>{client.pays}</TableCell>
      <TableCell>{client.num_tel}</TableCell>
      <TableCell>
        <TruncatedText text={client.email ?? ""} />
      </TableCell>
      <TableActionsCell>
        {onViewFiche && (
          <IconButton label="Fiche client" onClick={() => onViewFiche(client)}>
            <FileText aria-hidden="true" />
          </IconButton>
        )}
        {canEdit && (
          <>
            <IconButton label="Modifier" onClick={() => onEdit(client)}>
              <Pencil aria-hidden="true" />
            </IconButton>
            <IconButton label="Supprimer" onClick={() => onDelete(client)}>
              <Trash2 className="text-destructive" aria-hidden="true" />
            </IconButton>
          </>
        )}
      </TableActionsCell>
    </TableRow>
  );
});

export function ClientsTable({ clients, canEdit, onViewFiche, onEdit, onDelete, failure, onRetry }: ClientsTableProps) {
  return (
    <Table>
      <TableHeader>
        <TableRow>
          {COLUMNS.map((title) => (
            <TableHead key={title}>{title}</TableHead>
          ))}
          <TableActionsHead />
        </TableRow>
      </TableHeader>
      <LongTableBody
        rows={clients}
        rowKey={(client) => client.id}
        renderRow={(client, _index, rowProps) => (
          <ClientRow client={client} canEdit={canEdit} onViewFiche={onViewFiche} onEdit={onEdit} onDelete={onDelete} {...rowProps} />
        )}
        colSpan={COLUMNS.length + 1}
        failure={failure}
        onRetry={onRetry}
        emptyText="Aucun client enregistré"
      />
    </Table>
  );
}
