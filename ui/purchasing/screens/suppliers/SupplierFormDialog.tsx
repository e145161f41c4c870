// The supplier form: fiscal identity (the fields follow the identifier type), general information
// and contact details. Controlled: the owner keeps the form.
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Input, Label, NativeSelect } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import {
  supplierIdentifierTypeCodes,
  supplierIdentifierTypes,
  withIdentifierType,
  type SupplierForm,
} from "../../services/supplierIdentity";

export interface SupplierFormDialogProps {
  open: boolean;
  form: SupplierForm;
  saving: boolean;
  onChange: (form: SupplierForm) => void;
  onCancel: () => void;
  onSave: () => void;
}

export function SupplierFormDialog({ open, form, saving, onChange, onCancel, onSave }: SupplierFormDialogProps) {
  const info = supplierIdentifierTypes[form.type_identifiant];
  const set = (patch: Partial<SupplierForm>) => onChange({ ...form, ...patch });
  const text = (id: keyof SupplierForm, label: string, placeholder?: string, type = "text") => (
    <div className="space-y-1">
      <Label htmlFor={`supplier-${id}`}>{label}</Label>
      <Input
        id={`supplier-${id}`}
        type={type}
        value={String(form[id] ?? "")}
        placeholder={placeholder}
        onChange={(event) => set({ [id]: event.target.value })}
      />
    </div>
  );
  return (
    <Dialog open={open} onOpenChange={(next) => !next && onCancel()}>
      <DialogContent className="max-w-2xl">
        <DialogHeader>
          <DialogTitle>{form.id !== undefined ? "Modifier le fournisseur" : "Nouveau fournisseur"}</DialogTitle>
          <DialogDescription>
            Les informations saisies alimentent automatiquement le bloc «{"\u00a0"}Bénéficiaire{"\u00a0"}» du certificat de Retenue à la
            Source (TEJ).
          </DialogDescription>
        </DialogHeader>
        <div className="space-y-4">
          <section className="space-y-3">
            <h3 className="font-semibold">Identification fiscale</h3>
            <div className="space-y-1">
              <Label htmlFor="supplier-type_identifiant">Type d'identifiant *</Label>
              <NativeSelect
                id="supplier-type_identifiant"
                value={form.type_identifiant}
                onChange={(event) => onChange(withIdentifierType(form, event.target.value))}
              >
                {supplierIdentifierTypeCodes.map((code) => (
                  <option key={code} value={code}>
                    {`${code} — ${supplierIdentifierTypes[code].label}${supplierIdentifierTypes[code].supported ? "" : " (bientôt)"}`}
                  </option>
                ))}
              </NativeSelect>
            </div>
            {text("identifiant", `${info.identLabel} *`, info.placeholder)}
            <div className="space-y-1">
              <Label>Catégorie contribuable *</Label>
              {info.allowsPM ? (
                <div className="flex gap-4">
                  {(["PP", "PM"] as const).map((category) => (
                    <label key={category} className="flex items-center gap-2 text-sm">
                      <input
                        type="radio"
                        name="supplier-category"
                        checked={form.categorie_contribuable === category}
                        onChange={() => set({ categorie_contribuable: category })}
                      />
                      {category === "PP" ? "PP (Personne physique)" : "PM (Personne morale)"}
                    </label>
                  ))}
                </div>
              ) : (
                <p className="text-sm">PP (obligatoire pour {info.shortLabel})</p>
              )}
            </div>
            <div className="space-y-1">
              <Label>Statut fiscal *</Label>
              <div className="flex gap-4">
                {([1, 0] as const).map((flag) => (
                  <label key={flag} className="flex items-center gap-2 text-sm">
                    <input type="radio" name="supplier-resident" checked={form.is_resident === flag} onChange={() => set({ is_resident: flag })} />
                    {flag === 1 ? "Résident" : "Non résident"}
                  </label>
                ))}
              </div>
            </div>
            {info.needsDateNaissance && (
              <div className="space-y-1">
                <Label htmlFor="supplier-date_naissance">Date de naissance *</Label>
                <DatePicker
                  id="supplier-date_naissance"
                  value={form.date_naissance}
                  onChange={(date_naissance) => set({ date_naissance })}
                  allowClear={false}
                />
              </div>
            )}
            {info.needsPaysIdentifiant && text("pays_identifiant", "Pays *", "Ex. Tunisie, France…")}
            {!info.supported && (
              <p className="text-sm text-amber-700">
                Ce type d'identifiant est prévu par le schéma TEJ mais n'est pas encore pris en charge par la génération RS XML.
              </p>
            )}
          </section>
          <section className="space-y-3">
            <h3 className="font-semibold">Informations générales</h3>
            {text("societe", "Raison sociale *")}
            {text("activite", "Activité (optionnel)", "Ex. Prestations informatiques")}
          </section>
          <section className="space-y-3">
            <h3 className="font-semibold">Coordonnées</h3>
            {text("address", "Adresse *", "N° rue, code postal, ville, pays")}
            {text("portable", "Num. téléphone *")}
            {text("email", "Email", "contact@fournisseur.tn", "email")}
          </section>
        </div>
        <DialogFooter>
          <Button type="button" variant="outline" onClick={onCancel}>
            Annuler
          </Button>
          <Button type="button" disabled={saving} onClick={onSave}>
            Enregistrer
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
