// How the portfolio screens name and colour an instrument's status; an unknown stored value is
// shown as it stands, in gray.
import { instrumentStatusLabels, type InstrumentStatus } from "../../instruments/instruments";

const BADGE_CLASSES: Record<InstrumentStatus, string> = {
  en_portefeuille: "border-blue-200 bg-blue-50 text-blue-700",
  en_banque: "border-amber-200 bg-amber-50 text-amber-700",
  encaisse: "border-emerald-200 bg-emerald-50 text-emerald-700",
  impaye: "border-rose-200 bg-rose-50 text-rose-700",
  apure: "border-purple-200 bg-purple-50 text-purple-700",
  perte: "border-slate-200 bg-slate-50 text-slate-700",
};
const OTHER_BADGE = "border-gray-200 bg-gray-50 text-gray-700";

const known = (status: string): status is InstrumentStatus => Object.hasOwn(instrumentStatusLabels, status);

export function instrumentStatusLabel(status: string): string {
  return known(status) ? instrumentStatusLabels[status] : status;
}

export function instrumentStatusBadgeClass(status: string): string {
  return known(status) ? BADGE_CLASSES[status] : OTHER_BADGE;
}

// The count line of the portfolio history: 0 and 1 are singular.
export function foundCountText(count: number): string {
  const s = count > 1 ? "s" : "";
  return `${count} instrument${s} trouvé${s}`;
}
