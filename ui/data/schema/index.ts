// Every table of both files, in the groups in which the start-up creates them.
import { consumableArticles, consumableStockMovements, schemaMeta } from "./consumables";
import {
  fournisseurs,
  goodsReceiptItems,
  goodsReceipts,
  supplierInvoiceItemsCreation,
  supplierInvoices,
  supplierPurchaseOrderItems,
  supplierPurchaseOrders,
} from "./purchasing";
import {
  clients,
  creditNoteItems,
  creditNotes,
  deliveryNoteItems,
  deliveryNotes,
  invoiceItems,
  invoices,
  products,
  quotationItems,
  quotations,
  returnNoteItems,
  returnNotes,
  salesOrderItems,
  salesOrders,
} from "./sales";
import { companySettings } from "./settings";
import { employeePresence, employees } from "./staff";
import { stockMovements, warehouses } from "./stock";
import type { TableDef } from "./table";
import {
  bankAccountMovements,
  bankAccounts,
  caisseMovements,
  depenseLibelles,
  depenses,
  portefeuilleItemsCreation,
  recettes,
  reglements,
  treasuryTransfers,
} from "./treasury";

export * from "./consumables";
export * from "./purchasing";
export * from "./sales";
export * from "./settings";
export * from "./staff";
export * from "./stock";
export * from "./table";
export * from "./treasury";

// Master data, sales, purchasing documents and expenses (created before the label seed).
export const FIRST_TABLES: TableDef[] = [
  products,
  clients,
  quotations,
  quotationItems,
  salesOrders,
  salesOrderItems,
  deliveryNotes,
  deliveryNoteItems,
  returnNotes,
  returnNoteItems,
  invoices,
  invoiceItems,
  creditNotes,
  creditNoteItems,
  fournisseurs,
  bankAccounts,
  supplierInvoices,
  supplierInvoiceItemsCreation,
  supplierPurchaseOrders,
  supplierPurchaseOrderItems,
  goodsReceipts,
  goodsReceiptItems,
  depenses,
  depenseLibelles,
];

// Treasury, staff, stock and settings.
export const SECOND_TABLES: TableDef[] = [
  reglements,
  recettes,
  caisseMovements,
  bankAccountMovements,
  portefeuilleItemsCreation,
  treasuryTransfers,
  employees,
  employeePresence,
  warehouses,
  stockMovements,
  companySettings,
];

export const CONSUMABLES_TABLES: TableDef[] = [schemaMeta, consumableArticles, consumableStockMovements];
