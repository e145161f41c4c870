import { mergeClassNames } from "../../../kit/classNames";

// The opening page's own names and colours; "En perte" here, unlike the portfolio screens.
const STATUSES: Record<string, { label: string; className: string }> = {
  en_portefeuille: { label: "En portefeuille", className: "border-amber-300 text-amber-700" },
  en_banque: { label: "En banque", className: "border-blue-300 text-blue-700" },
  encaisse: { label: "Encaissé", className: "border-emerald-300 text-emerald-700" },
  impaye: { label: "Impayé", className: "border-rose-300 text-rose-700" },
  apure: { label: "Apuré", className: "border-purple-300 text-purple-700" },
  perte: { label: "En perte", className: "border-slate-300 text-slate-700" },
};

export function OpeningStatusBadge({ status }: { status: string }) {
  const known = Object.hasOwn(STATUSES, status) ? STATUSES[status] : null;
  return (
    <span className={mergeClassNames("inline-flex rounded-full border px-2 py-0.5 text-xs font-medium", known?.className)}>
      {known ? known.label : status}
    </span>
  );
}
