// The picker's list: a header that stays visible while the rows scroll, "Choisir" on the row under
// the pointer, a double click choosing the row.
import { clientDisplayName, clientManagerLabel } from "../../data/clientName";
import { Button, TableBody, TableCell, TableHead, TableHeader, TableRow } from "../../kit";
import { ListTableRows } from "../../kit/readFailure";
import type { ClientRecord } from "../services/clients";

export interface ClientPickerTableProps {
  clients: ClientRecord[];
  searching: boolean;
  hoveredId: number | null;
  onHover: (id: number | null) => void;
  onChoose: (client: ClientRecord) => void;
  /** Why the clients could not be read, shown in place of the rows; null once they were. */
  failure: string | null;
  onRetry: () => unknown;
}

const COLUMNS = ["ID", "Client", clientManagerLabel, "Téléphone", "Ville", "Action"];

export function ClientPickerTable({ clients, searching, hoveredId, onHover, onChoose, failure, onRetry }: ClientPickerTableProps) {
  return (
    <div className="max-h-[50vh] overflow-auto rounded-md border">
      <table className="w-full caption-bottom text-sm">
        <TableHeader className="sticky top-0 z-10 bg-background">
          <TableRow>
            {COLUMNS.map((title) => (
              <TableHead key={title}>{title}</TableHead>
            ))}
          </TableRow>
        </TableHeader>
        <TableBody>
          <ListTableRows
            colSpan={COLUMNS.length}
            failure={failure}
            onRetry={onRetry}
            emptyText={searching ? "Aucun client correspondant" : "Aucun client enregistré"}
          >
            {clients.map((client) => (
              <TableRow
                key={client.id}
                className="cursor-pointer"
                onMouseEnter={() => onHover(client.id)}
                onMouseLeave={() => onHover(null)}
                onDoubleClick={() => onChoose(client)}
              >
                <TableCell className="font-mono text-xs text-gray-500">#{client.id}</TableCell>
                <TableCell className="font-bold">{clientDisplayName(client)}</TableCell>
                <TableCell className="text-gray-600">{client.nom}</TableCell>
                <TableCell className="text-gray-600">{client.num_tel}</TableCell>
                <TableCell className="text-gray-600">{client.ville}</TableCell>
                <TableCell className="w-24">
                  {hoveredId === client.id && (
                    <Button type="button" size="sm" onClick={() => onChoose(client)}>
                      Choisir
                    </Button>
                  )}
                </TableCell>
              </TableRow>
            ))}
          </ListTableRows>
        </TableBody>
      </table>
    </div>
  );
}
