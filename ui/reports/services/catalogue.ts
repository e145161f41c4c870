// The fifteen report kinds, their titles and file codes, how the page groups them, and the records
// that pass between the page, the report builders and the workbook writer.

export type ReportKind =
  | "factures_payees"
  | "factures_impayees"
  | "avances_apurees"
  | "avances_non_apurees"
  | "bl_factures"
  | "bl_non_factures"
  | "impayes"
  | "liste_factures"
  | "liste_bl"
  | "liste_bc"
  | "liste_avances"
  | "fiche_paie"
  | "fiche_inventaire"
  | "fiche_client"
  | "solde_clients";

export type AdvanceSettlementMode = "apurees" | "non_apurees";
export type DeliveryNoteInvoicingMode = "factures" | "non_factures";
export type InventoryArticleType = "all" | "normal" | "consumable";

export interface ReportFilters {
  dateFrom?: string | null;
  dateTo?: string | null;
  categories?: string[] | null;
  articleType?: InventoryArticleType;
  warehouseId?: number | null;
  employeeIds?: number[] | null;
  clientId?: number | null;
}

export type ReportColumnType = "text" | "date" | "currency" | "number";

export interface ReportColumn {
  key: string;
  header: string;
  type: ReportColumnType;
}

export type ReportValue = string | number | null;
export type ReportRow = Record<string, ReportValue>;

export interface ReportResult {
  columns: ReportColumn[];
  rows: ReportRow[];
  infoLines?: string[];
  fileNameSuffix?: string;
}

export const reportKinds: readonly ReportKind[] = [
  "factures_payees",
  "factures_impayees",
  "avances_apurees",
  "avances_non_apurees",
  "bl_factures",
  "bl_non_factures",
  "impayes",
  "liste_factures",
  "liste_bl",
  "liste_bc",
  "liste_avances",
  "fiche_paie",
  "fiche_inventaire",
  "fiche_client",
  "solde_clients",
];

export const reportTitles: Record<ReportKind, string> = {
  factures_payees: "Liste des factures payées",
  factures_impayees: "Liste des factures impayées",
  avances_apurees: "Liste des avances apurées",
  avances_non_apurees: "Liste des avances non apurées",
  bl_factures: "Liste des BL facturés",
  bl_non_factures: "Liste des BL non facturés",
  impayes: "Liste des impayés",
  liste_factures: "Liste des factures",
  liste_bl: "Liste des bons de livraison",
  liste_bc: "Liste des bons de commande",
  liste_avances: "Liste des avances",
  fiche_paie: "Fiche de paie",
  fiche_inventaire: "Fiche Inventaire",
  fiche_client: "Fiche client",
  solde_clients: "Solde des clients",
};

export const reportFileCodes: Record<ReportKind, string> = {
  factures_payees: "Factures_Payees",
  factures_impayees: "Factures_Impayees",
  avances_apurees: "Avances_Apurees",
  avances_non_apurees: "Avances_Non_Apurees",
  bl_factures: "BL_Factures",
  bl_non_factures: "BL_Non_Factures",
  impayes: "Impayes",
  liste_factures: "Liste_Factures",
  liste_bl: "Liste_BL",
  liste_bc: "Liste_BC",
  liste_avances: "Liste_Avances",
  fiche_paie: "Fiche_De_Paie",
  fiche_inventaire: "Fiche_Inventaire",
  fiche_client: "Fiche_Client",
  solde_clients: "Solde_Clients",
};

export interface ReportGroup {
  label: string;
  kinds: ReportKind[];
}

export const reportGroups: readonly ReportGroup[] = [
  {
    label: "Listes analytiques",
    kinds: ["factures_payees", "factures_impayees", "avances_apurees", "avances_non_apurees", "bl_factures", "bl_non_factures", "impayes"],
  },
  { label: "Listes complètes", kinds: ["liste_factures", "liste_bl", "liste_bc", "liste_avances"] },
  { label: "Inventaire", kinds: ["fiche_inventaire"] },
  { label: "Paie", kinds: ["fiche_paie"] },
  { label: "Rapports contacts", kinds: ["fiche_client", "solde_clients"] },
];

export function isReportKind(kind: string): kind is ReportKind {
  return (reportKinds as readonly string[]).includes(kind);
}

// The document lists, whose workbooks end with a count and a total, and the column summed.
export const documentListAmountKeys: Partial<Record<ReportKind, string>> = {
  liste_factures: "total_amount",
  liste_bl: "total_ttc",
  liste_bc: "total_ttc",
  liste_avances: "amount",
};

// The ledger reports, whose workbooks end with the debit, credit and balance totals.
export const ledgerReportKinds: readonly ReportKind[] = ["fiche_client", "solde_clients"];
