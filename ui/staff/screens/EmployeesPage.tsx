import { useCallback, useState } from "react";
import { Pencil, Plus, Search, User } from "lucide-react";
import { useAccess } from "../../access";
import { formatDate } from "../../data/dates";
import { formatAmount } from "../../data/money";
import { Badge, Button, Input, NativeSelect, Table, TableCell, TableHead, TableHeader, TableRow } from "../../kit";
import { LongTableBody } from "../../kit/longTable";
import { useRead } from "../../kit/useRead";
import { listEmployees, type Employee, type EmployeeListFilters } from "../services/employees";
import { EmployeeFormDialog } from "./EmployeeFormDialog";

type ActivityChoice = "all" | "active" | "inactive";

const ACTIVITY_FILTER: Record<ActivityChoice, boolean | undefined> = { all: undefined, active: true, inactive: false };

const LOAD_DELAY_MS = 250;

const NO_EMPLOYEES: Employee[] = [];

function filtersOf(search: string, activity: ActivityChoice): EmployeeListFilters {
  const filters: EmployeeListFilters = {};
  if (search.trim()) filters.search = search.trim();
  const activeOnly = ACTIVITY_FILTER[activity];
  if (activeOnly !== undefined) filters.activeOnly = activeOnly;
  return filters;
}

export function EmployeesPage() {
  const { isAccessGranted } = useAccess();
  const [search, setSearch] = useState("");
  const [activity, setActivity] = useState<ActivityChoice>("all");
  const [dialog, setDialog] = useState<{ employee: Employee | null } | null>(null);

  // Loads 250 ms after the last change of the filters; a newer change restarts the wait.
  const readEmployees = useCallback(() => listEmployees(filtersOf(search, activity)), [search, activity]);
  const { value: rows, failure, loading, reload } = useRead(readEmployees, NO_EMPLOYEES, "employees", { delayMs: LOAD_DELAY_MS });

  if (loading && rows.length === 0 && failure === null) {
    return (
      <div className="flex flex-col items-center gap-2 p-8 text-muted-foreground">
        <User className="h-8 w-8" aria-hidden="true" />
        Chargement…
      </div>
    );
  }

  return (
    <div className="space-y-6 p-8">
      <div className="flex items-center justify-between">
        <div>
          <h1 className="text-3xl font-bold">Employés</h1>
          <p className="text-muted-foreground">Gestion du personnel, CIN à 8 chiffres, salaire journalier ou mensuel.</p>
        </div>
        <Button onClick={() => setDialog({ employee: null })}>
          <Plus aria-hidden="true" />
          Ajouter un employé
        </Button>
      </div>
      <div className="flex flex-wrap gap-4">
        <div className="relative min-w-64 flex-1">
          <Search className="absolute left-3 top-3 h-4 w-4 text-muted-foreground" aria-hidden="true" />
          <Input
            className="pl-9"
            aria-label="Rechercher"
            placeholder="Rechercher (nom, CIN, téléphone, email, poste…)"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
          />
        </div>
        <NativeSelect
          className="w-56"
          aria-label="État"
          value={activity}
          onChange={(event) => setActivity(event.target.value as ActivityChoice)}
        >
          <option value="all">Tous</option>
          <option value="active">Actifs uniquement</option>
          <option value="inactive">Inactifs uniquement</option>
        </NativeSelect>
      </div>
      <Table>
        <TableHeader>
          <TableRow>
            <TableHead>Nom</TableHead>
            <TableHead>CIN</TableHead>
            <TableHead>Poste</TableHead>
            <TableHead>Contact</TableHead>
            <TableHead>Embauche</TableHead>
            <TableHead>Salaire</TableHead>
            <TableHead>État</TableHead>
            <TableHead className="text-right">Actions</TableHead>
          </TableRow>
        </TableHeader>
        <LongTableBody
          rows={rows}
          rowKey={(employee) => employee.id}
          colSpan={8}
          failure={failure}
          onRetry={reload}
          emptyText="Aucun employé trouvé"
          renderRow={(employee, _index, rowProps) => (
            <TableRow {...rowProps}>
              <TableCell className="font-medium">{`${employee.first_name} ${employee.last_name}`}</TableCell>
              <TableCell className="font-mono">{employee.cin}</TableCell>
              <TableCell>{employee.position || "—"}</TableCell>
              <TableCell>
                {employee.phone || employee.email ? (
                  <>
                    {employee.phone && <div>{employee.phone}</div>}
                    {employee.email && <div className="text-muted-foreground">{employee.email}</div>}
                  </>
                ) : (
                  "—"
                )}
              </TableCell>
              <TableCell>{formatDate(employee.hire_date)}</TableCell>
              <TableCell>{`${formatAmount(employee.salary_base)}/${employee.salary_period === "daily" ? "jour" : "mois"}`}</TableCell>
              <TableCell>
                {employee.is_active === 1 ? (
                  <Badge className="border-transparent bg-green-100 text-green-800">Actif</Badge>
                ) : (
                  <Badge className="border-transparent bg-gray-100 text-gray-700">Inactif</Badge>
                )}
              </TableCell>
              <TableCell className="text-right">
                {isAccessGranted && (
                  <Button variant="ghost" size="icon" title="Modifier" aria-label="Modifier" onClick={() => setDialog({ employee })}>
                    <Pencil aria-hidden="true" />
                  </Button>
                )}
              </TableCell>
            </TableRow>
          )}
        />
      </Table>
      <EmployeeFormDialog
        open={dialog !== null}
        employee={dialog?.employee ?? null}
        onClose={() => setDialog(null)}
        onSaved={() => {
          setDialog(null);
          void reload();
        }}
      />
    </div>
  );
}
