import { ChartColumn } from "lucide-react";
import { invoiceCountText, type MonthBucket } from "../services/dashboardData";

const WIDTH = 720;
const HEIGHT = 240;
const LEFT = 40;
const RIGHT = 16;
const TOP = 16;
const BOTTOM = 32;
const PLOT_WIDTH = WIDTH - LEFT - RIGHT;
const PLOT_HEIGHT = HEIGHT - TOP - BOTTOM;
const BASELINE = TOP + PLOT_HEIGHT;
const GAP = 10;

export interface ChartGeometry {
  grid: { y: number; label: number }[];
  bars: { x: number; y: number; width: number; height: number }[];
}

// Grid lines for the steps 0 to 4 (bottom to top) and one bar per point, in drawing units.
export function chartGeometry(points: MonthBucket[]): ChartGeometry {
  const top = Math.max(1, ...points.map((point) => point.count));
  const grid = [0, 1, 2, 3, 4].map((step) => ({
    y: TOP + PLOT_HEIGHT - (PLOT_HEIGHT * step) / 4,
    label: Math.round((top * step) / 4),
  }));
  const width = points.length ? Math.max(6, (PLOT_WIDTH - GAP * (points.length - 1)) / points.length) : 0;
  const bars = points.map((point, i) => {
    const height = (PLOT_HEIGHT * point.count) / top;
    return { x: LEFT + i * (width + GAP), y: BASELINE - height, width, height };
  });
  return { grid, bars };
}

export function MonthlyInvoiceChart({ points }: { points: MonthBucket[] }) {
  if (points.length === 0 || points.every((point) => point.count === 0)) {
    return (
      <div className="flex flex-col items-center justify-center gap-2 rounded-lg border-2 border-dashed border-emerald-200 p-10 text-center">
        <ChartColumn className="h-8 w-8 text-emerald-400" aria-hidden="true" />
        <p className="font-medium text-slate-700">Aucune facture client créée sur les 12 derniers mois</p>
        <p className="text-sm text-slate-500">Les nouvelles factures apparaîtront automatiquement ici.</p>
      </div>
    );
  }
  const { grid, bars } = chartGeometry(points);
  return (
    <svg
      viewBox={`0 0 ${WIDTH} ${HEIGHT}`}
      preserveAspectRatio="none"
      className="h-56 w-full sm:h-64"
      role="img"
      aria-label="Nombre de factures client créées par mois"
    >
      <defs>
        <linearGradient id="invoice-bar" x1="0" y1="0" x2="0" y2="1">
          <stop offset="0%" stopColor="#10b981" />
          <stop offset="100%" stopColor="#6ee7b7" />
        </linearGradient>
      </defs>
      {grid.map((line) => (
        <g key={line.y}>
          <line x1={LEFT} x2={LEFT + PLOT_WIDTH} y1={line.y} y2={line.y} stroke="#e2e8f0" strokeDasharray="3 4" />
          <text x={34} y={line.y + 3} textAnchor="end" fontSize={10} fill="#64748b">
            {line.label}
          </text>
        </g>
      ))}
      {points.map((point, i) => {
        const bar = bars[i];
        const centre = bar.x + bar.width / 2;
        return (
          <g key={point.ym}>
            <rect x={bar.x} y={bar.y} width={bar.width} height={bar.height} rx={4} fill="url(#invoice-bar)">
              <title>{`${point.label} : ${invoiceCountText(point.count)}`}</title>
            </rect>
            {point.count > 0 && (
              <text x={centre} y={bar.y - 4} textAnchor="middle" fontSize={10} fill="#047857" fontWeight={600}>
                {point.count}
              </text>
            )}
            <text x={centre} y={230} textAnchor="middle" fontSize={11} fill="#475569">
              {point.label}
            </text>
          </g>
        );
      })}
    </svg>
  );
}
