import { useEffect, useState } from "react";
import { message as showMessage } from "../../host/dialog";
import { Button, DecimalInput, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Input, Label, NativeSelect } from "../../kit";
import { DatePicker } from "../../kit/datepicker/DatePicker";
import { createEmployee, updateEmployee, type Employee, type SalaryPeriod } from "../services/employees";
import { cinFieldText, emptyEmployeeForm, employeeFormOf, employeeInputFrom, type EmployeeFormValues } from "./employeeForm";
import { failureText } from "../../host/failureText";

export interface EmployeeFormDialogProps {
  open: boolean;
  // The employee being edited; null adds one.
  employee: Employee | null;
  onClose: () => void;
  onSaved: () => void;
}

export function EmployeeFormDialog({ open, employee, onClose, onSaved }: EmployeeFormDialogProps) {
  const [values, setValues] = useState<EmployeeFormValues>(emptyEmployeeForm);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (open) setValues(employee ? employeeFormOf(employee) : emptyEmployeeForm());
  }, [open, employee]);

  const set = <K extends keyof EmployeeFormValues>(key: K, value: EmployeeFormValues[K]) =>
    setValues((current) => ({ ...current, [key]: value }));

  const save = async () => {
    const checked = employeeInputFrom(values);
    if ("refusal" in checked) {
      await showMessage(checked.refusal);
      return;
    }
    setSaving(true);
    try {
      if (employee) await updateEmployee(employee.id, checked.input);
      else await createEmployee(checked.input);
      onSaved();
    } catch (failure) {
      await showMessage(failureText(failure, "Erreur lors de l'enregistrement."));
    } finally {
      setSaving(false);
    }
  };

  const text = (key: keyof EmployeeFormValues, label: string, extra: Partial<Parameters<typeof Input>[0]> = {}) => (
    <div className="space-y-1">
      <Label htmlFor={`employee-${key}`}>{label}</Label>
      <Input id={`employee-${key}`} value={String(values[key])} onChange={(event) => set(key, event.target.value)} {...extra} />
    </div>
  );

  return (
    <Dialog open={open} onOpenChange={(next) => !next && !saving && onClose()}>
      <DialogContent className="max-w-xl">
        <DialogHeader>
          <DialogTitle>{employee ? "Modifier l'employé" : "Nouvel employé"}</DialogTitle>
          <DialogDescription>CIN : exactement 8 chiffres, unique dans l&apos;application.</DialogDescription>
        </DialogHeader>
        <div className="space-y-3">
          <div className="grid grid-cols-2 gap-3">
            {text("first_name", "Prénom *")}
            {text("last_name", "Nom *")}
          </div>
          <div className="space-y-1">
            <Label htmlFor="employee-cin">CIN * (8 chiffres)</Label>
            {/* No maxLength: it would cut a pasted "1234 5678" before the blank is dropped; the
                field keeps the first 8 digits of what is typed or pasted. */}
            <Input
              id="employee-cin"
              className="font-mono"
              value={values.cin}
              onChange={(event) => set("cin", cinFieldText(event.target.value))}
            />
          </div>
          <div className="grid grid-cols-2 gap-3">
            {text("phone", "Téléphone")}
            {text("email", "Email", { type: "email" })}
          </div>
          {text("address", "Adresse")}
          {text("position", "Poste", { placeholder: "ex. gérant, magasinier…" })}
          <div className="grid grid-cols-2 gap-3">
            <div className="space-y-1">
              <Label htmlFor="employee-salary_base">Salaire de base</Label>
              <DecimalInput
                id="employee-salary_base"
                negative
                value={values.salary_base}
                onChange={(event) => set("salary_base", event.target.value)}
              />
            </div>
            <div className="space-y-1">
              <Label htmlFor="employee-period">Période</Label>
              <NativeSelect
                id="employee-period"
                value={values.salary_period}
                onChange={(event) => set("salary_period", event.target.value as SalaryPeriod)}
              >
                <option value="monthly">Mensuel</option>
                <option value="daily">Journalier</option>
              </NativeSelect>
            </div>
          </div>
          <div className="space-y-1">
            <Label htmlFor="employee-hire-date">Date d&apos;embauche</Label>
            <DatePicker id="employee-hire-date" value={values.hire_date} onChange={(date) => set("hire_date", date)} allowClear={false} />
          </div>
          <label className="flex items-center gap-2 text-sm">
            <input type="checkbox" checked={values.is_active} onChange={(event) => set("is_active", event.target.checked)} />
            Employé actif
          </label>
        </div>
        <DialogFooter>
          <Button variant="outline" disabled={saving} onClick={onClose}>
            Annuler
          </Button>
          <Button disabled={saving} onClick={() => void save()}>
            Enregistrer
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
