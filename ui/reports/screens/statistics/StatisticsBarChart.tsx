import { useState, type MouseEvent } from "react";
import { formatAmount } from "../../../data/money";
import { longPeriodLabel, type StatisticsChartPoint, type StatisticsGroupBy } from "./statisticsSeries";

export type StatisticsAccent = "green" | "indigo";

const HEIGHT = 280;
const TOP = 20;
const BASE = HEIGHT - 40;
const PLOT = BASE - TOP;
const STEP = 48;
const BAR_WIDTH = 26;

export interface StatisticsChartGeometry {
  width: number;
  grid: { y: number; label: number }[];
  bars: { x: number; y: number; height: number; label: string }[];
}

// Bars 26 wide every 48 from x = 64, five dashed grid lines from the maximum down to 0.
export function statisticsChartGeometry(points: StatisticsChartPoint[]): StatisticsChartGeometry {
  const width = Math.max(760, points.length * STEP + 80);
  const max = Math.max(1, ...points.map((point) => point.ttc));
  const grid = [0, 1, 2, 3, 4].map((m) => ({ y: TOP + (PLOT * m) / 4, label: Math.round(max - (max * m) / 4) }));
  const bars = points.map((point, i) => {
    const height = (PLOT * point.ttc) / max;
    const label = point.label.length > 10 ? `${point.label.slice(0, 10)}…` : point.label;
    return { x: 64 + i * STEP, y: BASE - height, height, label };
  });
  return { width, grid, bars };
}

const FILL: Record<StatisticsAccent, string> = { green: "#10b981", indigo: "#6366f1" };

interface Tooltip {
  x: number;
  y: number;
  point: StatisticsChartPoint;
}

export function StatisticsBarChart({
  points,
  groupBy,
  accent,
}: {
  points: StatisticsChartPoint[];
  groupBy: StatisticsGroupBy;
  accent: StatisticsAccent;
}) {
  const [tooltip, setTooltip] = useState<Tooltip | null>(null);
  if (points.length === 0) {
    return (
      <div className="rounded-lg border-2 border-dashed border-slate-200 p-10 text-center text-sm text-slate-500">
        Aucune donnée à afficher.
      </div>
    );
  }
  const { width, grid, bars } = statisticsChartGeometry(points);
  const follow = (point: StatisticsChartPoint) => (event: MouseEvent<SVGRectElement>) => {
    const box = event.currentTarget.ownerSVGElement?.getBoundingClientRect();
    const x = event.clientX - (box?.left ?? 0);
    const y = event.clientY - (box?.top ?? 0);
    setTooltip({ x: Math.max(8, x + 12), y: Math.max(8, y - 60), point });
  };
  return (
    <div className="relative overflow-x-auto" data-testid="statistics-chart">
      <svg width={width} height={HEIGHT} role="img" aria-label="Graphique des montants TTC">
        {grid.map((line) => (
          <g key={line.y}>
            <line x1={56} x2={width - 20} y1={line.y} y2={line.y} stroke="#e2e8f0" strokeDasharray="4 4" />
            <text x={50} y={line.y + 3} textAnchor="end" fontSize={10} fill="#64748b">
              {line.label}
            </text>
          </g>
        ))}
        {bars.map((bar, i) => (
          <g key={points[i].key}>
            <rect
              x={bar.x}
              y={bar.y}
              width={BAR_WIDTH}
              height={bar.height}
              rx={3}
              fill={FILL[accent]}
              className="hover:opacity-80"
              onMouseMove={follow(points[i])}
              onMouseLeave={() => setTooltip(null)}
            />
            <text x={bar.x + BAR_WIDTH / 2} y={270} textAnchor="middle" fontSize={10} fill="#475569">
              {bar.label}
            </text>
          </g>
        ))}
      </svg>
      {tooltip && (
        <div
          role="tooltip"
          className="pointer-events-none absolute rounded-md border bg-white px-3 py-2 text-xs shadow-md"
          style={{ left: tooltip.x, top: tooltip.y }}
        >
          <p className="font-bold">{longPeriodLabel(tooltip.point.key, groupBy)}</p>
          <p>CA TTC : {formatAmount(tooltip.point.ttc)}</p>
        </div>
      )}
    </div>
  );
}
