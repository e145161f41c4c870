// The one dialog in which the client of a sales document or a payment is chosen, or created on the
// spot and chosen at once.
import { useCallback, useEffect, useRef, useState } from "react";
import { Users } from "lucide-react";
import { clientManagerLabel, clientNameLabel } from "../../data/clientName";
import { isBlankText } from "../../data/blankText";
import { message as showMessage } from "../../host/dialog";
import { Button, Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle, Input } from "../../kit";
import type { LongTableHandle } from "../../kit/longTable";
import { useFilteredRows } from "../../kit/useFilteredRows";
import { useRead } from "../../kit/useRead";
import {
  createClient,
  emptyClientFields,
  filterClients,
  listActiveClients,
  type ClientFields,
  type ClientRecord,
} from "../services/clients";
import { ClientPickerTable } from "./ClientPickerTable";
import { QuickClientPanel } from "./QuickClientPanel";
import { failureText } from "../../host/failureText";

// A listed client is handed over as its whole row; one created here as its id and the values typed.
export type PickedClient = ClientRecord | (ClientFields & { id: number });

export interface ClientPickerDialogProps {
  isOpen: boolean;
  onClose: () => void;
  onSelect: (client: PickedClient) => void;
}

const NO_CLIENTS: ClientRecord[] = [];

function emptyQuickValues(): ClientFields {
  return { ...emptyClientFields(), pays: "Tunisie" };
}

export function ClientPickerDialog({ isOpen, onClose, onSelect }: ClientPickerDialogProps) {
  const [search, setSearch] = useState("");
  const [hoveredId, setHoveredId] = useState<number | null>(null);
  const [selected, setSelected] = useState<number | null>(null);
  const table = useRef<LongTableHandle>(null);
  const [quickOpen, setQuickOpen] = useState(false);
  const [quick, setQuick] = useState<ClientFields>(emptyQuickValues);
  const [saving, setSaving] = useState(false);
  const searchRef = useRef<HTMLInputElement>(null);

  const readClients = useCallback(async () => (isOpen ? listActiveClients() : NO_CLIENTS), [isOpen]);
  const { value: clients, failure, reload: load } = useRead(readClients, NO_CLIENTS, "clients");

  useEffect(() => {
    if (!isOpen) return;
    setSearch("");
    setSelected(null);
    setQuickOpen(false);
    setQuick(emptyQuickValues());
  }, [isOpen]);

  const choose = useCallback(
    (client: PickedClient) => {
      onSelect(client);
      onClose();
    },
    [onSelect, onClose],
  );

  const create = async () => {
    if (isBlankText(quick.societe) || isBlankText(quick.nom)) {
      await showMessage(`Le ${clientNameLabel.toLowerCase()} et le ${clientManagerLabel.toLowerCase()} sont obligatoires`);
      return;
    }
    setSaving(true);
    try {
      const typed = quick;
      const id = await createClient(typed);
      await load();
      setQuickOpen(false);
      setQuick(emptyQuickValues());
      choose({ id, ...typed });
    } catch (error) {
      console.error("Failed to create client", error);
      await showMessage(failureText(error, "Erreur lors de la création du client"));
    } finally {
      setSaving(false);
    }
  };

  const { shown, current } = useFilteredRows(clients, search, filterClients);

  return (
    <Dialog open={isOpen} onOpenChange={(next) => !next && onClose()}>
      <DialogContent
        className="max-w-4xl"
        aria-describedby={undefined}
        // The search field takes the focus as the dialog opens; a later, timed focus could pull the
        // caret out of a field the user is already typing in.
        onOpenAutoFocus={(event) => {
          event.preventDefault();
          searchRef.current?.focus();
        }}
      >
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2 pr-8">
            <Users className="h-5 w-5" />
            Sélectionner un Client
            {failure === null && <span className="ml-auto text-sm font-normal text-muted-foreground">{clients.length} client(s)</span>}
          </DialogTitle>
        </DialogHeader>
        <Input
          ref={searchRef}
          placeholder="Rechercher par ID, client, gérant, téléphone..."
          value={search}
          onChange={(event) => {
            setSearch(event.currentTarget.value);
            setSelected(null);
          }}
          onKeyDown={(event) => table.current?.keyDown(event)}
        />
        <ClientPickerTable
          clients={shown}
          currentClients={current}
          searching={search !== ""}
          hoveredId={hoveredId}
          onHover={setHoveredId}
          onChoose={choose}
          selectedIndex={selected}
          onSelect={setSelected}
          handleRef={table}
          failure={failure}
          onRetry={load}
        />
        {quickOpen && (
          <QuickClientPanel
            values={quick}
            saving={saving}
            onChange={setQuick}
            onCancel={() => setQuickOpen(false)}
            onCreate={() => void create()}
          />
        )}
        <DialogFooter className="sm:justify-between">
          <Button type="button" variant="outline" onClick={() => setQuickOpen((open) => !open)}>
            {quickOpen ? "Masquer" : "Ajouter un nouveau client"}
          </Button>
          <Button type="button" variant="secondary" onClick={onClose}>
            Fermer
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
