// How the receipts page shows a receipt: its method's label and icon, and where its money went.
import { Banknote, Building2, CreditCard, type LucideIcon } from "lucide-react";
import type { RecetteListRow } from "../../receipts/recettes";

export const recetteMethodLabels: Record<string, { label: string; icon: LucideIcon }> = {
  cash: { label: "Espèces", icon: Banknote },
  check: { label: "Chèque", icon: CreditCard },
  transfer: { label: "Virement", icon: Building2 },
  traite: { label: "Traite", icon: CreditCard },
};

// A stored method outside the table shows itself, with the banknote.
export function recetteMethodLabel(method: string): { label: string; icon: LucideIcon } {
  return recetteMethodLabels[method] ?? { label: method, icon: Banknote };
}

// "Banque (bank - account)" with the names that are not empty, "Banque" without any.
function bankDestination(bankName: string | null, accountName: string | null): string {
  const names = [bankName, accountName].map((name) => (name ?? "").trim()).filter((name) => name !== "");
  return names.length > 0 ? `Banque (${names.join(" - ")})` : "Banque";
}

// Cash in the cash box; a transfer on its own account; a cheque or bill on its instrument's
// deposit account, "Banque" while it has none.
export function recetteDestination(row: RecetteListRow): string {
  switch (row.payment_method) {
    case "cash":
      return "Caisse";
    case "transfer":
      return bankDestination(row.bank_account_bank, row.bank_account_name);
    case "check":
    case "traite":
      return bankDestination(row.instrument_bank_name, row.instrument_bank_account_name);
    default:
      return "—";
  }
}
