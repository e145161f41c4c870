import { useMemo, useState } from "react";
import { ChartColumn, FileText, Landmark, Receipt, Wallet } from "lucide-react";
import { formatAmount } from "../../../data/money";
import { Button, Card, CardContent, CardHeader, CardTitle, Input, Label } from "../../../kit";
import { ReadFailure } from "../../../kit/readFailure";
import { DatePicker } from "../../../kit/datepicker/DatePicker";
import { StatCard } from "./StatCard";
import { StatisticsBarChart } from "./StatisticsBarChart";
import { ArticleTable, EntityTable, GlobalTable } from "./StatisticsTables";
import { countCardTitleOf, type StatisticsConfig } from "./statisticsConfig";
import {
  groupStatisticsSeries,
  presetRange,
  searchRows,
  statisticsChartPoints,
  sumOf,
  type StatisticsDatePreset,
  type StatisticsGroupBy,
  type StatisticsTab,
} from "./statisticsSeries";
import { useStatisticsLoad } from "./useStatisticsLoad";

const PRESETS: { preset: StatisticsDatePreset; label: string }[] = [
  { preset: "month", label: "Ce mois" },
  { preset: "year", label: "Cette année" },
  { preset: "all", label: "Tout" },
];

const ACCENT_TEXT = { green: "text-emerald-600", indigo: "text-indigo-600" } as const;

function Switch<T extends string>({ options, value, onChange }: { options: { id: T; label: string }[]; value: T; onChange: (id: T) => void }) {
  return (
    <div className="inline-flex rounded-md border p-0.5" role="group">
      {options.map((option) => (
        <Button
          key={option.id}
          type="button"
          size="sm"
          variant={option.id === value ? "default" : "ghost"}
          aria-pressed={option.id === value}
          onClick={() => onChange(option.id)}
        >
          {option.label}
        </Button>
      ))}
    </div>
  );
}

// The statistics of a period: cards, a chart by month or year, and tables by period, entity,
// article and, for purchases, expense label. Only reads.
export function StatisticsView({ config }: { config: StatisticsConfig }) {
  const [from, setFrom] = useState("");
  const [to, setTo] = useState("");
  const [groupBy, setGroupBy] = useState<StatisticsGroupBy>("month");
  const [tab, setTab] = useState<StatisticsTab>("global");
  const [search, setSearch] = useState("");
  const { figures, failure, loading, reload } = useStatisticsLoad(config, from, to);
  const hide = config.hideHtAndTva ?? false;

  const periods = useMemo(() => groupStatisticsSeries(figures.summary, groupBy), [figures.summary, groupBy]);
  const points = useMemo(() => statisticsChartPoints(figures.summary, groupBy), [figures.summary, groupBy]);
  // Shares are taken over the whole lists as loaded, so they keep their values while searching.
  const entityTtc = useMemo(() => sumOf(figures.entities, (row) => row.ttc), [figures.entities]);
  const articleHt = useMemo(() => sumOf(figures.articles, (row) => row.ht), [figures.articles]);
  const libelleTtc = useMemo(() => sumOf(figures.libelles, (row) => row.ttc), [figures.libelles]);
  const entities = useMemo(() => searchRows(figures.entities, search, (row) => row.secondary), [figures.entities, search]);
  const articles = useMemo(() => searchRows(figures.articles, search, (row) => row.category), [figures.articles, search]);
  const libelles = useMemo(() => searchRows(figures.libelles, search, (row) => row.secondary), [figures.libelles, search]);

  const summary = figures.summary;
  const tabs: { id: StatisticsTab; label: string }[] = [
    { id: "global", label: "Globale" },
    { id: "entity", label: config.entityTabLabel },
    { id: "article", label: "Par article" },
    ...(config.loadByLibelle ? [{ id: "libelle" as const, label: "Par libellé" }] : []),
  ];
  const applyPreset = (preset: StatisticsDatePreset) => {
    const range = presetRange(preset);
    setFrom(range.from);
    setTo(range.to);
  };

  return (
    <div className="space-y-6 p-8">
      <div>
        <h1 className="text-3xl font-bold">{config.title}</h1>
        <p className="text-sm text-muted-foreground">{config.subtitle}</p>
      </div>

      <Card>
        <CardContent className="flex flex-wrap items-end gap-4 pt-6">
          <div className="space-y-1">
            <Label htmlFor="statistics-from">Date début</Label>
            <DatePicker id="statistics-from" value={from} onChange={setFrom} />
          </div>
          <div className="space-y-1">
            <Label htmlFor="statistics-to">Date fin</Label>
            <DatePicker id="statistics-to" value={to} onChange={setTo} />
          </div>
          <div className="flex gap-2">
            {PRESETS.map(({ preset, label }) => (
              <Button key={preset} type="button" variant="outline" onClick={() => applyPreset(preset)}>
                {label}
              </Button>
            ))}
          </div>
        </CardContent>
      </Card>

      {failure !== null ? (
        <Card>
          <CardContent>
            <ReadFailure reason={failure} onRetry={reload} />
          </CardContent>
        </Card>
      ) : (
        <>
        <div className={`grid grid-cols-1 gap-4 sm:grid-cols-2 ${hide ? "xl:grid-cols-3" : "xl:grid-cols-4"}`}>
          <StatCard title={countCardTitleOf(config)} value={String(summary?.count ?? 0)} icon={FileText} tone="slate" />
          {hide ? (
            <StatCard title="Nombre de factures fournisseur" value={String(summary?.secondaryCount ?? 0)} icon={Receipt} tone="blue" />
          ) : (
            <>
              <StatCard title="Total HT" value={formatAmount(summary?.ht ?? 0)} icon={Landmark} tone="blue" />
              <StatCard title="Total TVA" value={formatAmount(summary?.tva ?? 0)} icon={Receipt} tone="amber" />
            </>
          )}
          <StatCard title="Total TTC" value={formatAmount(summary?.ttc ?? 0)} icon={Wallet} tone="emerald" />
        </div>

        <Card>
          <CardHeader className="flex flex-row items-center justify-between space-y-0">
            <CardTitle className="flex items-center gap-2 text-lg">
              <ChartColumn className={`h-5 w-5 ${ACCENT_TEXT[config.accent]}`} aria-hidden="true" />
              {config.chartTitle ?? "Chiffre d'affaires TTC"}
            </CardTitle>
            <Switch
              options={[
                { id: "month", label: "Mois" },
                { id: "year", label: "Années" },
              ]}
              value={groupBy}
              onChange={setGroupBy}
            />
          </CardHeader>
          <CardContent>
            {loading ? (
              <div className="rounded-lg border p-10 text-center text-sm text-muted-foreground">Chargement…</div>
            ) : (
              <StatisticsBarChart points={points} groupBy={groupBy} accent={config.accent} />
            )}
          </CardContent>
        </Card>

        <Card>
          <CardHeader className="flex flex-row flex-wrap items-center justify-between gap-4 space-y-0">
            <Switch options={tabs} value={tab} onChange={setTab} />
            {tab !== "global" && (
              <Input
                className="max-w-xs"
                placeholder="Rechercher…"
                aria-label="Rechercher"
                value={search}
                onChange={(event) => setSearch(event.target.value)}
              />
            )}
          </CardHeader>
          <CardContent>
            {tab === "global" && (
              <GlobalTable rows={periods} groupBy={groupBy} countLabel={config.globalCountColumnLabel ?? "Nb factures"} hideHtAndTva={hide} />
            )}
            {tab === "entity" && (
              <EntityTable
                rows={entities}
                headings={[config.entityColumnLabel, "Nb factures", "HT", "TTC", "% du CA"]}
                showHt
                totalTtc={entityTtc}
              />
            )}
            {tab === "article" && <ArticleTable rows={articles} totalHt={articleHt} />}
            {tab === "libelle" && (
              <EntityTable
                rows={libelles}
                headings={["Libellé de dépense", "Nb dépenses", ...(hide ? [] : ["HT"]), "TTC", "% du total"]}
                showHt={!hide}
                totalTtc={libelleTtc}
              />
            )}
          </CardContent>
        </Card>
        </>
      )}
    </div>
  );
}
