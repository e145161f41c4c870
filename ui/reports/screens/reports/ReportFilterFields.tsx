import { Label, NativeSelect } from "../../../kit";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { mergeClassNames } from "../../../kit/classNames";
import { ReadFailure } from "../../../kit/readFailure";
import type { ReadState } from "../../../kit/useRead";
import type { InventoryArticleType, ReportKind } from "../../services/catalogue";
import type { ReportEmployee } from "../../services/inventoryPayrollReports";
import { TickList, type TickListTexts } from "./TickList";
import type { ReportOptions } from "./useReportOptions";

const ARTICLE_TYPES: { value: InventoryArticleType; label: string }[] = [
  { value: "all", label: "Tous (Vente & Consommables)" },
  { value: "normal", label: "Articles de vente" },
  { value: "consumable", label: "Articles consommables" },
];

const CATEGORY_TEXTS: TickListTexts = {
  heading: "Catégories d'articles",
  tickedWord: "sélectionnée",
  filterPlaceholder: "Filtrer les catégories...",
  loading: "Chargement des catégories...",
  none: "Aucune catégorie trouvée dans la base de données.",
  noMatch: "Aucune catégorie ne correspond à votre recherche.",
};

const EMPLOYEE_TEXTS: TickListTexts = {
  heading: "Liste des employés",
  tickedWord: "sélectionné",
  filterPlaceholder: "Filtrer les employés...",
  loading: "Chargement des employés...",
  none: "Aucun employé trouvé dans la base de données.",
  noMatch: "Aucun employé ne correspond à votre recherche.",
};

const employeeLabel = (employee: ReportEmployee) => `${employee.name}${employee.is_active ? "" : " (inactif)"}`;

// One box of a radio group, highlighted while chosen.
export function OptionBox({ name, checked, label, onSelect }: { name: string; checked: boolean; label: string; onSelect: () => void }) {
  return (
    <label
      className={mergeClassNames(
        "flex cursor-pointer items-center gap-2 rounded-md border p-2 text-sm",
        checked ? "border-blue-500 bg-blue-50" : "border-input hover:bg-muted",
      )}
    >
      <input type="radio" name={name} checked={checked} onChange={onSelect} />
      {label}
    </label>
  );
}

export interface ReportFilterValues {
  dateFrom: string;
  dateTo: string;
  articleType: InventoryArticleType;
  warehouse: string;
  client: string;
}

// The fields the selected kind reads.
export function ReportFilterFields({
  kind,
  values,
  onChange,
  options,
}: {
  kind: ReportKind;
  values: ReportFilterValues;
  onChange: (change: Partial<ReportFilterValues>) => void;
  options: ReportOptions;
}) {
  if (kind === "fiche_inventaire") {
    return (
      <div className="space-y-4">
        <div role="radiogroup" aria-label="Type d'articles" className="space-y-2">
          <span className="text-sm font-medium">Type d'articles</span>
          <div className="grid gap-2 sm:grid-cols-3">
            {ARTICLE_TYPES.map((type) => (
              <OptionBox
                key={type.value}
                name="etat-article-type"
                checked={values.articleType === type.value}
                label={type.label}
                onSelect={() => onChange({ articleType: type.value })}
              />
            ))}
          </div>
        </div>
        {(options.reads.warehouses.failure !== null || (options.warehouses && options.warehouses.length > 0)) && (
          <NamedSelect
            id="etat-warehouse"
            label="Entrepôt"
            none="Tous les entrepôts (Total)"
            options={options.warehouses ?? []}
            read={options.reads.warehouses}
            value={values.warehouse}
            onChange={(warehouse) => onChange({ warehouse })}
          />
        )}
        <TickList
          texts={CATEGORY_TEXTS}
          options={options.categories.map((name) => ({ key: name, label: name, match: name }))}
          loading={options.categoriesLoading}
          read={options.reads.categories}
          ticked={options.selectedCategories}
          onChange={options.setSelectedCategories}
        />
      </div>
    );
  }
  return (
    <div className="space-y-4">
      <div className="grid gap-4 sm:grid-cols-2">
        <div className="space-y-2">
          <Label htmlFor="etat-date-from">Date début</Label>
          <DatePicker id="etat-date-from" value={values.dateFrom} onChange={(dateFrom) => onChange({ dateFrom })} />
        </div>
        <div className="space-y-2">
          <Label htmlFor="etat-date-to">Date fin</Label>
          <DatePicker id="etat-date-to" value={values.dateTo} onChange={(dateTo) => onChange({ dateTo })} />
        </div>
      </div>
      {kind === "fiche_paie" && (
        <TickList
          texts={EMPLOYEE_TEXTS}
          options={options.employees.map((employee) => ({ key: employee.id, label: employeeLabel(employee), match: employee.name }))}
          loading={options.employeesLoading}
          read={options.reads.employees}
          ticked={options.selectedEmployees}
          onChange={options.setSelectedEmployees}
        />
      )}
      {kind === "fiche_client" && (
        <NamedSelect
          id="etat-client"
          label="Client"
          none="Sélectionner un client…"
          options={options.clients}
          read={options.reads.clients}
          value={values.client}
          onChange={(client) => onChange({ client })}
        />
      )}
    </div>
  );
}

// A drop-down list of named options whose first entry stands for none; when the options' `read`
// failed, its reason in their place.
function NamedSelect({
  id,
  label,
  none,
  options,
  read,
  value,
  onChange,
}: {
  id: string;
  label: string;
  none: string;
  options: readonly { id: number; name: string }[];
  read: ReadState;
  value: string;
  onChange: (value: string) => void;
}) {
  return (
    <div className="space-y-2">
      <Label htmlFor={id}>{label}</Label>
      {read.failure !== null ? (
        <ReadFailure reason={read.failure} onRetry={read.reload} />
      ) : (
        <NativeSelect id={id} value={value} onChange={(event) => onChange(event.target.value)}>
          <option value="">{none}</option>
          {options.map((option) => (
            <option key={option.id} value={String(option.id)}>
              {option.name}
            </option>
          ))}
        </NativeSelect>
      )}
    </div>
  );
}
