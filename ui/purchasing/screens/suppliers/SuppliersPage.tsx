// The page of the view "fournisseurs": the active suppliers, their form and their removal.
import { useState } from "react";
import { Plus } from "lucide-react";
import { useAccess } from "../../../access";
import { message as showMessage } from "../../../host/dialog";
import {
  Button,
  Card,
  CardContent,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
  Table,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../../kit";
import { LongTableBody } from "../../../kit/longTable";
import { useFilteredRows } from "../../../kit/useFilteredRows";
import { useRead } from "../../../kit/useRead";
import { supplierIdentifierTypes, toSupplierForm, validateSupplierForm, type SupplierForm } from "../../services/supplierIdentity";
import { listInvoicedSupplierIds, listSupplierForms, removeSupplier, saveSupplier } from "../../services/suppliers";
import { SupplierFormDialog } from "./SupplierFormDialog";
import { failureText } from "../../../host/failureText";

type ListedSupplier = SupplierForm & { id: number };

const NO_SUPPLIERS = { suppliers: [] as ListedSupplier[], invoiced: new Set<number>() };

async function readSuppliers() {
  const suppliers = (await listSupplierForms()) as ListedSupplier[];
  // Only a hint for the removal, which looks for the supplier's invoices itself when it is missing.
  const invoiced = await listInvoicedSupplierIds().catch((error: unknown) => {
    console.error("Error loading fournisseurs with invoices:", error);
    return new Set<number>();
  });
  return { suppliers, invoiced };
}

// The suppliers whose raison sociale, or identifier when there is one, holds the text, in any case.
function searchSuppliers(suppliers: ListedSupplier[], search: string): ListedSupplier[] {
  const needle = search.toLowerCase();
  return suppliers.filter(
    (supplier) =>
      supplier.societe.toLowerCase().includes(needle) || (supplier.identifiant !== "" && supplier.identifiant.toLowerCase().includes(needle)),
  );
}

export function SuppliersPage() {
  const { isAccessGranted } = useAccess();
  const {
    value: { suppliers, invoiced },
    failure,
    loading,
    reload: load,
  } = useRead(readSuppliers, NO_SUPPLIERS, "fournisseurs");
  const [search, setSearch] = useState("");
  const [formOpen, setFormOpen] = useState(false);
  const [form, setForm] = useState<SupplierForm>(() => toSupplierForm());
  const [saving, setSaving] = useState(false);
  const [removing, setRemoving] = useState<ListedSupplier | null>(null);

  const { shown: visible } = useFilteredRows(suppliers, search, searchSuppliers);

  const closeForm = () => {
    setFormOpen(false);
    setForm(toSupplierForm());
  };

  const save = async () => {
    const problem = validateSupplierForm(form);
    if (problem) {
      await showMessage(problem);
      return;
    }
    setSaving(true);
    try {
      await saveSupplier(form);
      closeForm();
      await load();
    } catch (error) {
      console.error("Error saving fournisseur:", error);
      await showMessage(failureText(error, "Erreur lors de la sauvegarde du fournisseur"));
    } finally {
      setSaving(false);
    }
  };

  const confirmRemoval = async () => {
    const supplier = removing;
    setRemoving(null);
    if (!supplier) return;
    try {
      await removeSupplier(supplier.id, invoiced.has(supplier.id));
      await load();
    } catch (error) {
      console.error("Error deleting fournisseur:", error);
      await showMessage(failureText(error, "Erreur lors de la suppression du fournisseur."));
    }
  };

  // Only the first read: a later one keeps the page and its dialogs.
  if (loading && suppliers === NO_SUPPLIERS.suppliers) return <p className="p-6">Chargement...</p>;

  return (
    <div className="space-y-6 p-6">
      <div className="flex items-center justify-between">
        <h1 className="text-2xl font-bold">Gestion des fournisseurs</h1>
        <Button
          type="button"
          onClick={() => {
            setForm(toSupplierForm());
            setFormOpen(true);
          }}
        >
          <Plus />
          Nouveau Fournisseur
        </Button>
      </div>
      <Card>
        <CardContent className="space-y-4 pt-6">
          <Input
            value={search}
            placeholder="Rechercher par raison sociale ou identifiant…"
            onChange={(event) => setSearch(event.target.value)}
          />
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Raison sociale</TableHead>
                <TableHead>Type ID</TableHead>
                <TableHead>Identifiant</TableHead>
                <TableHead>Catégorie</TableHead>
                <TableHead>Résident</TableHead>
                <TableHead>Téléphone</TableHead>
                <TableHead className="text-right">Actions</TableHead>
              </TableRow>
            </TableHeader>
            <LongTableBody
              rows={visible}
              rowKey={(supplier) => supplier.id}
              colSpan={7}
              failure={failure}
              onRetry={load}
              emptyText="Aucun fournisseur enregistré"
              renderRow={(supplier, _index, rowProps) => (
                <TableRow {...rowProps}>
                  <TableCell>{supplier.societe}</TableCell>
                  <TableCell>{supplierIdentifierTypes[supplier.type_identifiant].shortLabel}</TableCell>
                  <TableCell>{supplier.identifiant || <span className="text-destructive">Manquant</span>}</TableCell>
                  <TableCell>{supplier.categorie_contribuable}</TableCell>
                  <TableCell>{supplier.is_resident === 1 ? "Oui" : "Non"}</TableCell>
                  <TableCell>{supplier.portable || "—"}</TableCell>
                  <TableCell className="space-x-2 text-right">
                    {isAccessGranted && (
                      <>
                        <Button
                          type="button"
                          size="sm"
                          variant="outline"
                          onClick={() => {
                            setForm({ ...supplier });
                            setFormOpen(true);
                          }}
                        >
                          Modifier
                        </Button>
                        <Button type="button" size="sm" variant="destructive" onClick={() => setRemoving(supplier)}>
                          Supprimer
                        </Button>
                      </>
                    )}
                  </TableCell>
                </TableRow>
              )}
            />
          </Table>
        </CardContent>
      </Card>
      <SupplierFormDialog open={formOpen} form={form} saving={saving} onChange={setForm} onCancel={closeForm} onSave={() => void save()} />
      <Dialog open={removing !== null} onOpenChange={(next) => !next && setRemoving(null)}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Confirmer la suppression</DialogTitle>
            <DialogDescription>
              Êtes-vous sûr de vouloir supprimer le fournisseur « {removing?.societe} » ? Cette action est irréversible.
            </DialogDescription>
          </DialogHeader>
          <DialogFooter>
            <Button type="button" variant="outline" onClick={() => setRemoving(null)}>
              Annuler
            </Button>
            <Button type="button" variant="destructive" onClick={() => void confirmRemoval()}>
              Confirmer
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </div>
  );
}
