import { useCallback, useEffect, useState } from "react";
import { isAdvancedStockMode, listWarehouses } from "../../../articles/services/stockMode";
import type { Warehouse } from "../../../articles/services/types";
import { useRead, type ReadState } from "../../../kit/useRead";
import type { InventoryArticleType } from "../../services/catalogue";
import { getAllArticleCategories, listReportEmployees, type ReportEmployee } from "../../services/inventoryPayrollReports";
import { listReportClients, type ReportClient } from "../../services/ledgerReports";
import { keepOfferedCategories } from "./reportsPageRules";

// Where the page's option lists come from; tests hand in their own.
export interface ReportOptionSources {
  isAdvancedStockMode: () => Promise<boolean>;
  listWarehouses: () => Promise<Warehouse[]>;
  listReportEmployees: () => Promise<ReportEmployee[]>;
  listReportClients: () => Promise<ReportClient[]>;
  getAllArticleCategories: (type: InventoryArticleType) => Promise<string[]>;
}

export const reportOptionSources: ReportOptionSources = {
  isAdvancedStockMode: () => isAdvancedStockMode(),
  listWarehouses: () => listWarehouses(),
  listReportEmployees: () => listReportEmployees(),
  listReportClients: () => listReportClients(),
  getAllArticleCategories: (type) => getAllArticleCategories(type),
};

export interface ReportOptions {
  warehouses: Warehouse[] | null;
  employees: ReportEmployee[];
  employeesLoading: boolean;
  selectedEmployees: number[];
  setSelectedEmployees: (ids: number[]) => void;
  clients: ReportClient[];
  categories: string[];
  categoriesLoading: boolean;
  selectedCategories: string[];
  setSelectedCategories: (names: string[]) => void;
  /** The read of each list, whose failure the page shows where the list would be. */
  reads: Record<"warehouses" | "employees" | "clients" | "categories", ReadState>;
}

const NO_EMPLOYEES: ReportEmployee[] = [];
const NO_CLIENTS: ReportClient[] = [];
const NO_CATEGORIES: string[] = [];

// Loads the filter options once when the page opens, and the categories again at each article
// type. An answer that comes after the page was left, or a category list overtaken by a newer
// article type, is ignored. A failed read keeps its reason for the page to show, with a way to read
// again; the list keeps what it held meanwhile. `warehouses` is null outside advanced stock mode.
// The ticked employees and categories live here too: a new list unticks what it no longer offers.
export function useReportOptions(articleType: InventoryArticleType, sources: ReportOptionSources = reportOptionSources): ReportOptions {
  const [selectedEmployees, setSelectedEmployees] = useState<number[]>([]);
  const [selectedCategories, setSelectedCategories] = useState<string[]>([]);

  const readWarehouses = useCallback(async () => ((await sources.isAdvancedStockMode()) ? sources.listWarehouses() : null), [sources]);
  const warehouses = useRead<Warehouse[] | null>(readWarehouses, null, "stock mode or warehouses");
  const readEmployees = useCallback(() => sources.listReportEmployees(), [sources]);
  const employees = useRead(readEmployees, NO_EMPLOYEES, "employees for états");
  const readClients = useCallback(() => sources.listReportClients(), [sources]);
  const clients = useRead(readClients, NO_CLIENTS, "clients for états");
  const readCategories = useCallback(() => sources.getAllArticleCategories(articleType), [sources, articleType]);
  const categories = useRead(readCategories, NO_CATEGORIES, "article categories");

  useEffect(() => {
    const offered = new Set(employees.value.map((employee) => employee.id));
    setSelectedEmployees((ids) => ids.filter((id) => offered.has(id)));
  }, [employees.value]);
  useEffect(() => setSelectedCategories((names) => keepOfferedCategories(names, categories.value)), [categories.value]);

  return {
    warehouses: warehouses.value,
    employees: employees.value,
    employeesLoading: employees.loading,
    selectedEmployees,
    setSelectedEmployees,
    clients: clients.value,
    categories: categories.value,
    categoriesLoading: categories.loading,
    selectedCategories,
    setSelectedCategories,
    reads: { warehouses, employees, clients, categories },
  };
}
