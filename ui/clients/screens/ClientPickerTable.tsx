// The picker's list: a header that stays visible while the rows scroll, "Choisir" on the row under
// the pointer, a double click or Enter choosing the row, the arrows moving the selection.
import { memo, type Ref } from "react";
import { clientDisplayName, clientManagerLabel } from "../../data/clientName";
import { Button, TableCell, TableHead, TableHeader, TableRow } from "../../kit";
import { LongTableBody, type LongTableHandle, type LongTableRowProps } from "../../kit/longTable";
import type { ClientRecord } from "../services/clients";

export interface ClientPickerTableProps {
  /** The clients drawn, which may lag the search text. */
  clients: ClientRecord[];
  /** The clients of the search text now typed, which the keys and clicks act on. */
  currentClients: () => ClientRecord[];
  searching: boolean;
  hoveredId: number | null;
  onHover: (id: number | null) => void;
  onChoose: (client: ClientRecord) => void;
  selectedIndex: number | null;
  onSelect: (index: number) => void;
  /** Takes the keys typed in the search field. */
  handleRef?: Ref<LongTableHandle>;
  /** Why the clients could not be read, shown in place of the rows; null once they were. */
  failure: string | null;
  onRetry: () => unknown;
}

const COLUMNS = ["ID", "Client", clientManagerLabel, "Téléphone", "Ville", "Action"];

interface PickerRowProps extends LongTableRowProps {
  client: ClientRecord;
  hovered: boolean;
  onHover: (id: number | null) => void;
  onChoose: (client: ClientRecord) => void;
}

const PickerRow = memo(function PickerRow({ client, hovered, onHover, onChoose, ...rowProps }: PickerRowProps) {
  return (
    <TableRow {...rowProps} className="cursor-pointer" onMouseEnter={() => onHover(client.id)} onMouseLeave={() => onHover(null)}>
      <TableCell className="font-mono text-xs text-gray-500">#{client.id}</TableCell>
      <TableCell className="font-bold">{clientDisplayName(client)}</TableCell>
      <TableCell className="text-gray-600">{client.nom}</TableCell>
      <TableCell className="text-gray-600">{client.num_tel}</TableCell>
      <TableCell className="text-gray-600">{client.ville}</TableCell>
      <TableCell className="w-24">
        {hovered && (
          <Button type="button" size="sm" onClick={() => onChoose(client)}>
            Choisir
          </Button>
        )}
      </TableCell>
    </TableRow>
  );
});

export function ClientPickerTable(props: ClientPickerTableProps) {
  const { clients, currentClients, searching, hoveredId, onHover, onChoose, selectedIndex, onSelect, handleRef, failure, onRetry } = props;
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
        <LongTableBody
          rows={clients}
          currentRows={currentClients}
          rowKey={(client) => client.id}
          renderRow={(client, _index, rowProps) => (
            <PickerRow client={client} hovered={hoveredId === client.id} onHover={onHover} onChoose={onChoose} {...rowProps} />
          )}
          colSpan={COLUMNS.length}
          failure={failure}
          onRetry={onRetry}
          emptyText={searching ? "Aucun client correspondant" : "Aucun client enregistré"}
          selectedIndex={selectedIndex}
          onSelect={onSelect}
          onActivate={onChoose}
          handleRef={handleRef}
        />
      </table>
    </div>
  );
}
