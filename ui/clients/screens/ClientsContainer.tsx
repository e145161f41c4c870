// The data side of the clients page: loads the active clients, saves the form, removes a client.
import { useCallback, useState } from "react";
import { Plus } from "lucide-react";
import { useAccess } from "../../access";
import { message as showMessage } from "../../host/dialog";
import { Button, Card, CardContent } from "../../kit";
import { useRead } from "../../kit/useRead";
import {
  clientFieldsOf,
  createClient,
  emptyClientFields,
  listActiveClients,
  removeClient,
  updateClient,
  type ClientFields,
  type ClientRecord,
} from "../services/clients";
import { ClientDeleteDialog } from "./ClientDeleteDialog";
import { ClientFormDialog } from "./ClientFormDialog";
import { ClientsTable } from "./ClientsTable";
import { failureText } from "../../host/failureText";

export interface ClientsContainerProps {
  onViewFiche?: (client: ClientRecord) => void;
}

const NO_CLIENTS: ClientRecord[] = [];

export function ClientsContainer({ onViewFiche }: ClientsContainerProps) {
  const { isAccessGranted } = useAccess();
  const { value: clients, failure, loading, reload: load } = useRead(listActiveClients, NO_CLIENTS, "clients");
  const [formOpen, setFormOpen] = useState(false);
  const [editing, setEditing] = useState<ClientRecord | null>(null);
  const [values, setValues] = useState<ClientFields>(emptyClientFields);
  const [saving, setSaving] = useState(false);
  const [deleting, setDeleting] = useState<ClientRecord | null>(null);

  // Kept across renders so the table's rows do not render again while the form is typed in.
  const openForm = useCallback((client: ClientRecord | null) => {
    setEditing(client);
    setValues(client ? clientFieldsOf(client) : emptyClientFields());
    setFormOpen(true);
  }, []);

  const closeForm = () => {
    setFormOpen(false);
    setEditing(null);
    setValues(emptyClientFields());
  };

  const save = async () => {
    setSaving(true);
    try {
      if (editing) await updateClient(editing.id, values);
      else await createClient(values);
      closeForm();
      await load();
    } catch (error) {
      console.error("Error saving client:", error);
      await showMessage(failureText(error, "Erreur lors de la sauvegarde du client"));
    } finally {
      setSaving(false);
    }
  };

  const confirmRemoval = async () => {
    const client = deleting;
    setDeleting(null);
    if (!client) return;
    try {
      await removeClient(client.id);
      await load();
    } catch (error) {
      console.error("Error deleting client:", error);
      await showMessage(failureText(error, "Erreur lors de la suppression du client"));
    }
  };

  // Only the first read: a later one keeps the page and its dialogs.
  if (loading && clients === NO_CLIENTS) return <p className="p-6">Chargement...</p>;

  return (
    <div className="space-y-6 p-6">
      <div className="flex items-center justify-between">
        <h1 className="text-2xl font-bold">Gestion des clients</h1>
        <Button type="button" onClick={() => openForm(null)}>
          <Plus />
          Nouveau Client
        </Button>
      </div>
      <Card>
        <CardContent className="pt-6">
          <ClientsTable
            clients={clients}
            canEdit={isAccessGranted}
            onViewFiche={onViewFiche}
            onEdit={openForm}
            onDelete={setDeleting}
            failure={failure}
            onRetry={load}
          />
        </CardContent>
      </Card>
      <ClientFormDialog
        open={formOpen}
        editing={editing !== null}
        values={values}
        saving={saving}
        onChange={setValues}
        onCancel={closeForm}
        onSave={() => void save()}
      />
      <ClientDeleteDialog client={deleting} onCancel={() => setDeleting(null)} onConfirm={() => void confirmRemoval()} />
    </div>
  );
}
