import { useState } from "react";
import { FileSpreadsheet, Loader2, Search } from "lucide-react";
import { Button, Card, CardContent, CardHeader, CardTitle } from "../../../kit";
import { reportGroups, reportTitles, type ReportKind, type ReportResult } from "../../services/catalogue";
import { exportReportToExcel } from "../../services/exportReport";
import { getReport } from "../../services/getReport";
import { OptionBox, ReportFilterFields, type ReportFilterValues } from "./ReportFilterFields";
import { ReportResultCard } from "./ReportResultCard";
import { reportFiltersOf } from "./reportsPageRules";
import { useReportOptions } from "./useReportOptions";
import { failureText } from "../../../host/failureText";

const INITIAL_VALUES: ReportFilterValues = { dateFrom: "", dateTo: "", articleType: "all", warehouse: "", client: "" };

interface ShownReport {
  kind: ReportKind;
  result: ReportResult;
}

// The reports: pick a kind, set its filters, show it as a table, save the table as a workbook.
// Choices survive a change of kind and are all sent with the next display. Only reads.
export function ReportsPage() {
  const [kind, setKind] = useState<ReportKind>("factures_payees");
  const [values, setValues] = useState<ReportFilterValues>(INITIAL_VALUES);
  const options = useReportOptions(values.articleType);
  const [shown, setShown] = useState<ShownReport | null>(null);
  const [loading, setLoading] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [error, setError] = useState("");

  const display = async () => {
    setLoading(true);
    setError("");
    try {
      const filters = reportFiltersOf({
        ...values,
        selectedCategories: options.selectedCategories,
        selectedEmployees: options.selectedEmployees,
      });
      setShown({ kind, result: await getReport(kind, filters) });
    } catch (failure) {
      console.error("Failed to load report:", failure);
      setError(failureText(failure, "Erreur lors du chargement de la liste."));
      setShown(null);
    } finally {
      setLoading(false);
    }
  };

  const exportShown = async () => {
    if (!shown || shown.result.rows.length === 0) return;
    setExporting(true);
    setError("");
    try {
      await exportReportToExcel(shown.kind, shown.result);
    } catch (failure) {
      console.error("Failed to export report:", failure);
      setError(failureText(failure, "Erreur lors de l'export Excel."));
    } finally {
      setExporting(false);
    }
  };

  const canDisplay = !loading && !(kind === "fiche_client" && values.client === "");
  const canExport = !exporting && shown !== null && shown.result.rows.length > 0 && shown.kind === kind;

  return (
    <div className="space-y-6 p-6">
      <div>
        <h1 className="text-2xl font-bold">États</h1>
        <p className="text-muted-foreground">Listes filtrables par période, avec export Excel.</p>
      </div>
      <Card>
        <CardHeader>
          <CardTitle>Filtres</CardTitle>
        </CardHeader>
        <CardContent className="space-y-6">
          <div role="radiogroup" aria-label="Type d'état" className="space-y-4">
            {reportGroups.map((group) => (
              <div key={group.label} className="space-y-2">
                <h2 className="text-sm font-semibold text-muted-foreground">{group.label}</h2>
                <div className="grid gap-2 sm:grid-cols-2 lg:grid-cols-4">
                  {group.kinds.map((each) => (
                    <OptionBox key={each} name="etat-list-type" checked={kind === each} label={reportTitles[each]} onSelect={() => setKind(each)} />
                  ))}
                </div>
              </div>
            ))}
          </div>
          <ReportFilterFields kind={kind} values={values} onChange={(change) => setValues((now) => ({ ...now, ...change }))} options={options} />
          <div className="flex flex-wrap gap-2">
            <Button type="button" disabled={!canDisplay} onClick={() => void display()}>
              {loading ? <Loader2 className="animate-spin" aria-hidden="true" /> : <Search aria-hidden="true" />}
              Afficher
            </Button>
            <Button type="button" variant="outline" disabled={!canExport} onClick={() => void exportShown()}>
              {exporting ? <Loader2 className="animate-spin" aria-hidden="true" /> : <FileSpreadsheet aria-hidden="true" />}
              Exporter Excel
            </Button>
          </div>
          {error && (
            <div role="alert" className="rounded-md border border-red-200 bg-red-50 p-3 text-sm text-red-700">
              {error}
            </div>
          )}
        </CardContent>
      </Card>
      {shown && <ReportResultCard kind={shown.kind} result={shown.result} />}
    </div>
  );
}
