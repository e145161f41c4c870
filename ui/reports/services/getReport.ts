// The one entry of the reports page: the builder of a kind, called with the filters.
import { isReportKind, type ReportFilters, type ReportKind, type ReportResult } from "./catalogue";
import { getDeliveryNoteInvoicingReport, getDeliveryNoteListReport, getSalesOrderListReport } from "./deliveryReports";
import { getInventorySheetReport, getPayrollSheetReport } from "./inventoryPayrollReports";
import {
  getAdvanceListReport,
  getAdvanceSettlementReport,
  getInvoiceListReport,
  getPaidInvoicesReport,
  getUnpaidInstrumentsReport,
  getUnpaidInvoicesReport,
} from "./invoiceReports";
import { getClientBalancesReport, getClientSheetReport } from "./ledgerReports";

const builders: Record<ReportKind, (filters: ReportFilters) => Promise<ReportResult>> = {
  factures_payees: (filters) => getPaidInvoicesReport(filters),
  factures_impayees: (filters) => getUnpaidInvoicesReport(filters),
  avances_apurees: (filters) => getAdvanceSettlementReport(filters, "apurees"),
  avances_non_apurees: (filters) => getAdvanceSettlementReport(filters, "non_apurees"),
  bl_factures: (filters) => getDeliveryNoteInvoicingReport(filters, "factures"),
  bl_non_factures: (filters) => getDeliveryNoteInvoicingReport(filters, "non_factures"),
  impayes: (filters) => getUnpaidInstrumentsReport(filters),
  liste_factures: (filters) => getInvoiceListReport(filters),
  liste_bl: (filters) => getDeliveryNoteListReport(filters),
  liste_bc: (filters) => getSalesOrderListReport(filters),
  liste_avances: (filters) => getAdvanceListReport(filters),
  fiche_paie: (filters) => getPayrollSheetReport(filters),
  fiche_inventaire: (filters) => getInventorySheetReport(filters),
  fiche_client: (filters) => getClientSheetReport(filters),
  solde_clients: (filters) => getClientBalancesReport(filters),
};

// A kind outside the catalogue answers an empty result without a query.
export async function getReport(kind: string, filters: ReportFilters = {}): Promise<ReportResult> {
  if (!isReportKind(kind)) return { columns: [], rows: [] };
  return builders[kind](filters);
}
