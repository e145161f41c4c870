import type { LucideIcon } from "lucide-react";
import { Card } from "../../kit";
import { ReadFailure } from "../../kit/readFailure";

export type KpiTone = "emerald" | "sky" | "amber" | "slate" | "rose";

// Literal class names per tone, so that the style build keeps them.
const TONES: Record<KpiTone, { badge: string; icon: string; value: string }> = {
  emerald: { badge: "bg-emerald-100", icon: "text-emerald-700", value: "text-emerald-900" },
  sky: { badge: "bg-sky-100", icon: "text-sky-700", value: "text-sky-900" },
  amber: { badge: "bg-amber-100", icon: "text-amber-700", value: "text-amber-900" },
  slate: { badge: "bg-slate-100", icon: "text-slate-700", value: "text-slate-900" },
  rose: { badge: "bg-rose-100", icon: "text-rose-700", value: "text-rose-900" },
};

export interface KpiCardProps {
  label: string;
  value: string;
  hint?: string;
  Icon: LucideIcon;
  tone: KpiTone;
  /** Why the figure could not be read, shown in its place; absent once it was. */
  failure?: string;
  onRetry?: () => unknown;
}

export function KpiCard({ label, value, hint, Icon, tone, failure, onRetry }: KpiCardProps) {
  const colours = TONES[tone];
  return (
    <Card role="group" aria-label={label} className="border-emerald-100 p-5 shadow-sm transition-shadow hover:shadow-md">
      <div className="flex items-center justify-between">
        <p className="text-sm font-medium text-slate-600">{label}</p>
        <span className={`flex h-8 w-8 items-center justify-center rounded-full ${colours.badge}`}>
          <Icon className={`h-4 w-4 ${colours.icon}`} aria-hidden="true" />
        </span>
      </div>
      {failure !== undefined ? (
        <ReadFailure reason={failure} onRetry={() => onRetry?.()} className="pb-0" />
      ) : (
        <>
          <p className={`mt-3 text-2xl font-bold ${colours.value}`}>{value}</p>
          {hint && <p className="mt-1 text-xs text-slate-500">{hint}</p>}
        </>
      )}
    </Card>
  );
}
