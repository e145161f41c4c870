// Small withholding contexts for the pure tests: an invoice of 1000.000 HT + 190.000 TVA, a
// resident supplier with a valid matricule, a declarant with a valid tax identifier.
import { defaultCompanySettings } from "../../../data/companySettings";
import { roundMoney } from "../../../data/money";
import {
  defaultWithholdingConfig,
  type WithholdingConfig,
  type WithholdingContext,
  type WithholdingPayment,
} from "../withholdingComputation";

export interface InvoiceAmounts {
  subtotal: number;
  tva: number;
  total: number;
}

export const INVOICE_1190: InvoiceAmounts = { subtotal: 1000, tva: 190, total: 1190 };

// Payments split as the loader splits them.
export function payments(list: [date: string, ttc: number][], invoice: InvoiceAmounts = INVOICE_1190): WithholdingPayment[] {
  const ratio = invoice.total > 0 ? invoice.subtotal / invoice.total : 1;
  const rate = invoice.subtotal > 0 ? roundMoney(invoice.tva / invoice.subtotal) : 0;
  return list.map(([date, ttc], i) => {
    const montantHT = roundMoney(ttc * ratio);
    const tva = roundMoney(ttc - montantHT);
    return { depense_id: i + 1, date, montantTTC: roundMoney(ttc), montantHT, montantTVA: Math.max(tva, 0), tauxTVA: rate };
  });
}

export function context(overrides: {
  payments?: WithholdingPayment[];
  fournisseur?: Record<string, unknown>;
  declarant?: Partial<typeof defaultCompanySettings>;
  invoice?: InvoiceAmounts;
} = {}): WithholdingContext {
  const invoice = overrides.invoice ?? INVOICE_1190;
  return {
    ff: {
      id: 1,
      document_number: "FF-2024-001",
      date: "2024-03-01",
      subtotal: invoice.subtotal,
      tva_amount: invoice.tva,
      total_amount: invoice.total,
      tva_rate: invoice.subtotal > 0 ? roundMoney(invoice.tva / invoice.subtotal) : 0,
    },
    fournisseur: {
      id: 1,
      societe: "Sté Nour",
      address: "Rue de Marseille, Tunis",
      portable: "98000000",
      email: "contact@nour.tn",
      type_identifiant: "1",
      identifiant: "7654321B",
      categorie_contribuable: "PM",
      is_resident: 1,
      ...overrides.fournisseur,
    },
    declarant: { ...defaultCompanySettings, societe: "Velmora SARL", tax_id: "1234567A", ...overrides.declarant },
    payments: overrides.payments ?? payments([["2024-03-15", 1190]], invoice),
  };
}

export const config = (overrides: Partial<WithholdingConfig> = {}): WithholdingConfig => ({ ...defaultWithholdingConfig(), ...overrides });
