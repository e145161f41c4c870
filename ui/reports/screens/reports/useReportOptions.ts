import { useEffect, useState } from "react";
import { isAdvancedStockMode, listWarehouses } from "../../../articles/services/stockMode";
import type { Warehouse } from "../../../articles/services/types";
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
}

// Loads the filter options once when the page opens, and the categories again at each article
// type. An answer that comes after the page was left, or a category list overtaken by a newer
// article type, is ignored. Failures are only logged and leave each list as it was. `warehouses` is
// null outside advanced stock mode. The ticked employees and categories live here too: a new list
// unticks what it no longer offers.
export function useReportOptions(articleType: InventoryArticleType, sources: ReportOptionSources = reportOptionSources): ReportOptions {
  const [warehouses, setWarehouses] = useState<Warehouse[] | null>(null);
  const [employees, setEmployees] = useState<ReportEmployee[]>([]);
  const [employeesLoading, setEmployeesLoading] = useState(false);
  const [selectedEmployees, setSelectedEmployees] = useState<number[]>([]);
  const [clients, setClients] = useState<ReportClient[]>([]);
  const [categories, setCategories] = useState<string[]>([]);
  const [categoriesLoading, setCategoriesLoading] = useState(false);
  const [selectedCategories, setSelectedCategories] = useState<string[]>([]);

  useEffect(() => {
    let current = true;
    void (async () => {
      try {
        if (!(await sources.isAdvancedStockMode())) return;
        const list = await sources.listWarehouses();
        if (current) setWarehouses(list);
      } catch (error) {
        if (current) console.error("Failed to check stock mode or load warehouses:", error);
      }
    })();
    setEmployeesLoading(true);
    sources
      .listReportEmployees()
      .then((list) => {
        if (!current) return;
        setEmployees(list);
        const offered = new Set(list.map((employee) => employee.id));
        setSelectedEmployees((ids) => ids.filter((id) => offered.has(id)));
      })
      .catch((error: unknown) => {
        if (current) console.error("Failed to load employees for états:", error);
      })
      .finally(() => {
        if (current) setEmployeesLoading(false);
      });
    sources
      .listReportClients()
      .then((list) => {
        if (current) setClients(list);
      })
      .catch((error: unknown) => {
        if (current) console.error("Failed to load clients for états:", error);
      });
    return () => {
      current = false;
    };
  }, [sources]);

  useEffect(() => {
    let current = true;
    setCategoriesLoading(true);
    sources
      .getAllArticleCategories(articleType)
      .then((list) => {
        if (!current) return;
        setCategories(list);
        setSelectedCategories((names) => keepOfferedCategories(names, list));
      })
      .catch((error: unknown) => {
        if (current) console.error("Failed to load article categories:", error);
      })
      .finally(() => {
        if (current) setCategoriesLoading(false);
      });
    return () => {
      current = false;
    };
  }, [sources, articleType]);

  return {
    warehouses,
    employees,
    employeesLoading,
    selectedEmployees,
    setSelectedEmployees,
    clients,
    categories,
    categoriesLoading,
    selectedCategories,
    setSelectedCategories,
  };
}
