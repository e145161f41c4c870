import { useCallback, useEffect, useState } from "react";
import { CalendarDays, ChevronLeft, ChevronRight } from "lucide-react";
import { toLocalIsoDate } from "../../data/dates";
import { formatAmount } from "../../data/money";
import { message as showMessage } from "../../host/dialog";
import {
  Button,
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  FieldRefusal,
  Input,
  Label,
  NativeSelect,
  Table,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../kit";
import { DatePicker } from "../../kit/datepicker/DatePicker";
import { LongTableBody } from "../../kit/longTable";
import { useRead } from "../../kit/useRead";
import { MONTH_NAMES } from "../../kit/datepicker/months";
import { mergeClassNames } from "../../kit/classNames";
import {
  getDailyPresence,
  getMonthlyPresenceSummary,
  setPresenceStatus,
  summaryAmounts,
  type DailyPresenceRow,
  type MonthlyPresenceSummaryRow,
  type PresenceStatus,
} from "../services/presence";
import { chooseMonth, fieldYear, leaveYearField, monthKeyOf, shiftDay, yearFieldText } from "./presenceCalendar";
import { SalaryPaymentDialog } from "./SalaryPaymentDialog";
import { failureText } from "../../host/failureText";

const STATUSES: { value: PresenceStatus; button: string; shown: string; tone: string }[] = [
  { value: "present", button: "Présent", shown: "Présent", tone: "text-green-700" },
  { value: "absent", button: "Absent", shown: "Absent", tone: "text-red-700" },
  { value: "late", button: "Retard", shown: "En retard", tone: "text-amber-700" },
];

function StatusWord({ status }: { status: PresenceStatus | null }) {
  const known = STATUSES.find((entry) => entry.value === status);
  if (!known) return <span className="text-muted-foreground">Non renseigné</span>;
  return <span className={mergeClassNames("font-medium", known.tone)}>{known.shown}</span>;
}

const NO_SHEET: DailyPresenceRow[] = [];
const NO_SUMMARY: MonthlyPresenceSummaryRow[] = [];

const fullName = (row: { first_name: string; last_name: string }) => `${row.first_name} ${row.last_name}`;

export function PresencePage() {
  const [day, setDay] = useState(() => toLocalIsoDate());
  const [month, setMonth] = useState(() => monthKeyOf());
  const [yearText, setYearText] = useState(() => monthKeyOf().slice(0, 4));
  const [yearEditing, setYearEditing] = useState(false);
  const [yearRefusal, setYearRefusal] = useState<string | null>(null);
  const [saving, setSaving] = useState<Set<number>>(() => new Set());
  const [paying, setPaying] = useState<MonthlyPresenceSummaryRow | null>(null);

  const readSheet = useCallback(() => getDailyPresence(day), [day]);
  const sheetRead = useRead(readSheet, NO_SHEET, "presence");
  const { value: sheet, loading: sheetLoading } = sheetRead;
  const readSummary = useCallback(() => getMonthlyPresenceSummary(month), [month]);
  const summaryRead = useRead(readSummary, NO_SUMMARY, "monthly summary");
  const { value: summary, loading: summaryLoading } = summaryRead;

  // While not being edited, the year field follows the month shown.
  useEffect(() => {
    if (!yearEditing) setYearText(month.slice(0, 4));
  }, [month, yearEditing]);

  const record = async (employeeId: number, status: PresenceStatus) => {
    setSaving((current) => new Set(current).add(employeeId));
    try {
      await setPresenceStatus(employeeId, day, status);
      await Promise.all([sheetRead.reload(), summaryRead.reload()]);
    } catch (failure) {
      console.error("Error saving presence:", failure);
      await showMessage(failureText(failure, "Impossible d'enregistrer la présence."));
    } finally {
      setSaving((current) => {
        const next = new Set(current);
        next.delete(employeeId);
        return next;
      });
    }
  };

  const typeYear = (typed: string) => {
    const text = yearFieldText(typed);
    setYearText(text);
    setYearRefusal(null);
    const year = fieldYear(text);
    if (year) setMonth(`${year}-${month.slice(5, 7)}`);
  };

  // Leaving the field, the month shown takes its year; the field then follows the month shown.
  const leaveYear = () => {
    const left = leaveYearField(yearText, month);
    setMonth(left.month);
    setYearRefusal(left.refusal);
    setYearEditing(false);
  };

  return (
    <div className="space-y-6 p-8">
      <div>
        <h1 className="text-3xl font-bold">Présence</h1>
        <p className="text-muted-foreground">
          Pointage par jour (présent / absent / retard). Un seul enregistrement par employé et par date.
        </p>
      </div>

      <Card>
        <CardHeader>
          <CardTitle className="flex items-center gap-2 text-lg">
            <CalendarDays className="h-5 w-5" aria-hidden="true" />
            Journée
          </CardTitle>
        </CardHeader>
        <CardContent className="space-y-4">
          <div className="flex items-center gap-2">
            <Button variant="outline" size="icon" aria-label="Jour précédent" onClick={() => setDay((current) => shiftDay(current, -1))}>
              <ChevronLeft aria-hidden="true" />
            </Button>
            <div className="w-48">
              <Label htmlFor="presence-date" className="sr-only">
                Date
              </Label>
              <DatePicker id="presence-date" value={day} onChange={setDay} allowClear={false} />
            </div>
            <Button variant="outline" size="icon" aria-label="Jour suivant" onClick={() => setDay((current) => shiftDay(current, 1))}>
              <ChevronRight aria-hidden="true" />
            </Button>
          </div>
          <Table aria-label="Journée">
            <TableHeader>
              <TableRow>
                <TableHead>Employé</TableHead>
                <TableHead>CIN</TableHead>
                <TableHead>Poste</TableHead>
                <TableHead>Statut du jour</TableHead>
                <TableHead className="text-right">Actions</TableHead>
              </TableRow>
            </TableHeader>
            <LongTableBody
              rows={sheet}
              rowKey={(row) => row.employee_id}
              colSpan={5}
              failure={sheetRead.failure}
              onRetry={sheetRead.reload}
              emptyText={sheetLoading ? "Chargement…" : "Aucun employé actif"}
              renderRow={(row, _index, rowProps) => (
                <TableRow {...rowProps}>
                  <TableCell className="font-medium">{fullName(row)}</TableCell>
                  <TableCell className="font-mono">{row.cin}</TableCell>
                  <TableCell>{row.position || "—"}</TableCell>
                  <TableCell>
                    <StatusWord status={row.status} />
                  </TableCell>
                  <TableCell className="space-x-2 text-right">
                    {STATUSES.map((status) => (
                      <Button
                        key={status.value}
                        size="sm"
                        variant={row.status === status.value ? "default" : "outline"}
                        aria-pressed={row.status === status.value}
                        disabled={saving.has(row.employee_id)}
                        onClick={() => void record(row.employee_id, status.value)}
                      >
                        {status.button}
                      </Button>
                    ))}
                  </TableCell>
                </TableRow>
              )}
            />
          </Table>
        </CardContent>
      </Card>

      <Card>
        <CardHeader>
          <CardTitle className="text-lg">Récapitulatif mensuel</CardTitle>
          <CardDescription>
            Estimation de rémunération : journalier = (présent + retard) × taux ; mensuel = prorata sur le nombre de jours du mois
            pour les jours payés (présent + retard).
          </CardDescription>
        </CardHeader>
        <CardContent className="space-y-4">
          <div className="flex items-center gap-2">
            <Label htmlFor="presence-month">Mois</Label>
            <NativeSelect
              id="presence-month"
              aria-label="Mois"
              className="w-40"
              value={month.slice(5, 7)}
              onChange={(event) => setMonth(chooseMonth(event.target.value, yearText, month))}
            >
              {MONTH_NAMES.map((name, index) => (
                <option key={name} value={String(index + 1).padStart(2, "0")}>
                  {name}
                </option>
              ))}
            </NativeSelect>
            <Label htmlFor="presence-year" className="sr-only">
              Année
            </Label>
            <Input
              id="presence-year"
              aria-label="Année"
              className="w-24 font-mono"
              inputMode="numeric"
              autoComplete="off"
              value={yearText}
              aria-invalid={yearRefusal !== null || undefined}
              aria-describedby={yearRefusal !== null ? "presence-year-refusal" : undefined}
              onFocus={() => setYearEditing(true)}
              onChange={(event) => typeYear(event.target.value)}
              onBlur={leaveYear}
            />
          </div>
          {yearRefusal !== null ? <FieldRefusal id="presence-year-refusal">{yearRefusal}</FieldRefusal> : null}
          <Table aria-label="Récapitulatif mensuel">
            <TableHeader>
              <TableRow>
                <TableHead>Employé</TableHead>
                <TableHead className="text-right">Présent</TableHead>
                <TableHead className="text-right">Absent</TableHead>
                <TableHead className="text-right">Retard</TableHead>
                <TableHead className="text-right">Jours payés*</TableHead>
                <TableHead className="text-right">Montant estimé</TableHead>
                <TableHead className="text-right">Montant payé</TableHead>
                <TableHead className="text-right">Reste dû à payer</TableHead>
                <TableHead className="text-right">Paiement</TableHead>
              </TableRow>
            </TableHeader>
            <LongTableBody
              rows={summary}
              rowKey={(row) => row.employee_id}
              colSpan={9}
              failure={summaryRead.failure}
              onRetry={summaryRead.reload}
              emptyText={summaryLoading ? "Chargement…" : "Aucun employé actif"}
              renderRow={(row, _index, rowProps) => {
                const amounts = summaryAmounts(row);
                return (
                  <TableRow {...rowProps}>
                    <TableCell>
                      <div className="font-medium">{fullName(row)}</div>
                      <div className="text-xs text-muted-foreground">
                        {`${row.salary_period === "daily" ? "Journalier" : "Mensuel"} — base ${formatAmount(row.salary_base)}`}
                      </div>
                    </TableCell>
                    <TableCell className="text-right">{row.present}</TableCell>
                    <TableCell className="text-right">{row.absent}</TableCell>
                    <TableCell className="text-right">{row.late}</TableCell>
                    <TableCell className="text-right">{row.paid_days}</TableCell>
                    <TableCell className="text-right font-bold">{formatAmount(amounts.estimated)}</TableCell>
                    <TableCell className="text-right">{formatAmount(amounts.paid)}</TableCell>
                    <TableCell className="text-right">{formatAmount(amounts.remaining)}</TableCell>
                    <TableCell className="text-right">
                      <Button size="sm" onClick={() => setPaying(row)}>
                        Payer
                      </Button>
                    </TableCell>
                  </TableRow>
                );
              }}
            />
          </Table>
          <p className="text-xs text-muted-foreground">
            * Jours payés = présents + retards (journée travaillée). Les absences ne sont pas payées dans cette estimation.
          </p>
        </CardContent>
      </Card>

      <SalaryPaymentDialog
        row={paying}
        onClose={() => setPaying(null)}
        onSaved={() => {
          setPaying(null);
          void summaryRead.reload();
        }}
      />
    </div>
  );
}
