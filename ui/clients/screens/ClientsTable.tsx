// The list of active clients, with the statement, edit and delete actions of each row.
import { FileText, Pencil, Trash2 } from "lucide-react";
import { clientManagerLabel, clientNameLabel } from "../../data/clientName";
import {
  IconButton,
  Table,
  TableActionsCell,
  TableActionsHead,
  TableBody,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
  TruncatedText,
} from "../../kit";
import { ListTableRows } from "../../kit/readFailure";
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
      <TableBody>
        <ListTableRows colSpan={COLUMNS.length + 1} failure={failure} onRetry={onRetry} emptyText="Aucun client enregistré">
          {clients.map((client) => (
            <TableRow key={client.id}>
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
          ))}
        </ListTableRows>
      </TableBody>
    </Table>
  );
}
