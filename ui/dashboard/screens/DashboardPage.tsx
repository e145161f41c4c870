import { CircleArrowDown, CircleArrowUp, FileText, Landmark, Package, TriangleAlert, Wallet } from "lucide-react";
import { formatAmount } from "../../data/money";
import { Badge, Card, CardContent, CardHeader, CardTitle } from "../../kit";
import { ReadFailure } from "../../kit/readFailure";
import { useRead } from "../../kit/useRead";
import { bankBalanceHint, EMPTY_LOAD, invoiceCountText, loadDashboard } from "../services/dashboardData";
import { KpiCard } from "./KpiCard";
import { MonthlyInvoiceChart } from "./MonthlyInvoiceChart";

// The first page after start-up: the figures of the day and of the treasury, the articles low in
// stock and the customer invoices of the last twelve months. Loaded once each time it opens; a
// figure that could not be read says why in its card, whose "Réessayer" reads them all again.
export function DashboardPage() {
  const { value, loading, reload } = useRead(loadDashboard, EMPTY_LOAD, "dashboard data");
  const { figures, failures } = value;
  const failed = (figure: keyof typeof failures) => ({ failure: failures[figure], onRetry: reload });

  const invoiceTotal = figures.months.reduce((sum, month) => sum + month.count, 0);

  return (
    <div className="min-h-full bg-gradient-to-b from-emerald-50 to-white p-8">
      {loading && value === EMPTY_LOAD ? (
        <p className="animate-pulse text-muted-foreground">Chargement du tableau de bord…</p>
      ) : (
        <div className="space-y-6">
          <div className="flex flex-wrap items-start justify-between gap-4">
            <div>
              <h1 className="text-3xl font-bold text-slate-900">Tableau de bord</h1>
              <p className="text-sm text-slate-600">Vue d&apos;ensemble de l&apos;activité commerciale et de la trésorerie.</p>
            </div>
            <span className="inline-flex items-center gap-2 rounded-full border border-emerald-200 bg-emerald-50 px-3 py-1 text-xs font-medium text-emerald-700">
              <span className="h-2 w-2 rounded-full bg-emerald-500" aria-hidden="true" />
              Données en temps réel
            </span>
          </div>

          <div className="grid grid-cols-1 gap-4 sm:grid-cols-2 xl:grid-cols-3">
            <KpiCard
              label="Entrées aujourd'hui"
              {...failed("entries")}
              value={formatAmount(figures.entriesToday)}
              hint="Total des règlements reçus aujourd'hui"
              Icon={CircleArrowDown}
              tone="emerald"
            />
            <KpiCard
              label="Sorties aujourd'hui"
              {...failed("exits")}
              value={formatAmount(figures.exitsToday)}
              hint="Total des dépenses enregistrées aujourd'hui"
              Icon={CircleArrowUp}
              tone="rose"
            />
            <KpiCard
              label="Solde caisse"
              {...failed("cash")}
              value={formatAmount(figures.cashBalance)}
              hint="Solde courant de la caisse"
              Icon={Wallet}
              tone="emerald"
            />
            <KpiCard
              label="Solde banque"
              {...failed("bank")}
              value={formatAmount(figures.bankBalance)}
              hint={bankBalanceHint(figures.bankAccountCount)}
              Icon={Landmark}
              tone="sky"
            />
            <KpiCard
              label="Total des articles"
              {...failed("articles")}
              value={String(figures.totalArticles)}
              hint="Articles dans l'inventaire"
              Icon={Package}
              tone="slate"
            />
            <KpiCard
              label="Alertes de stock faible"
              {...failed("lowStock")}
              value={String(figures.lowStock.length)}
              hint="Articles avec quantité < 5"
              Icon={TriangleAlert}
              tone="amber"
            />
          </div>

          {failures.lowStock === undefined && figures.lowStock.length > 0 && (
            <Card>
              <CardHeader>
                <CardTitle className="text-lg">Articles en stock faible</CardTitle>
              </CardHeader>
              <CardContent>
                <ul className="space-y-2" aria-label="Articles en stock faible">
                  {figures.lowStock.map((article) => (
                    <li
                      key={article.key}
                      className="flex items-center justify-between rounded-lg border bg-white p-3 transition-colors hover:bg-emerald-50"
                    >
                      <div>
                        <p className="font-medium">{article.name}</p>
                        <p className="text-sm text-slate-500">{article.category}</p>
                      </div>
                      <Badge variant="destructive">Stock : {article.stock}</Badge>
                    </li>
                  ))}
                </ul>
              </CardContent>
            </Card>
          )}

          <Card>
            <CardHeader className="flex flex-row items-center justify-between space-y-0">
              <div className="flex items-center gap-3">
                <span className="flex h-9 w-9 items-center justify-center rounded-full bg-emerald-100">
                  <FileText className="h-4 w-4 text-emerald-700" aria-hidden="true" />
                </span>
                <CardTitle className="text-lg">Factures client créées par mois</CardTitle>
              </div>
              {failures.months === undefined && (
                <p data-testid="invoice-total" className="text-sm text-slate-600">
                  {invoiceCountText(invoiceTotal)} · 12 derniers mois
                </p>
              )}
            </CardHeader>
            <CardContent>
              {failures.months !== undefined ? (
                <ReadFailure reason={failures.months} onRetry={reload} />
              ) : (
                <MonthlyInvoiceChart points={figures.months} />
              )}
            </CardContent>
          </Card>
        </div>
      )}
    </div>
  );
}
