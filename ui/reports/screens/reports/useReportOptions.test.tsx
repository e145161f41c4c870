// @vitest-environment jsdom
import "../../../../tests/support/dom";
import { describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import type { InventoryArticleType } from "../../services/catalogue";
import type { ReportEmployee } from "../../services/inventoryPayrollReports";
import { useReportOptions, type ReportOptionSources } from "./useReportOptions";

interface Pending<T> {
  resolve: (value: T) => void;
  reject: (error: unknown) => void;
}

// Sources answered by the test, each call held until the test settles it.
function scriptedSources() {
  const categoryCalls: (Pending<string[]> & { type: InventoryArticleType })[] = [];
  const employeeCalls: Pending<ReportEmployee[]>[] = [];
  const warehouseCalls: Pending<boolean>[] = [];
  const hold = <T,>(list: Pending<T>[], extra = {}) => new Promise<T>((resolve, reject) => list.push({ resolve, reject, ...extra } as never));
  const sources: ReportOptionSources = {
    isAdvancedStockMode: () => hold(warehouseCalls),
    listWarehouses: async () => [{ id: 4, name: "Dépôt Sfax" }],
    listReportEmployees: () => hold(employeeCalls),
    listReportClients: async () => [{ id: 1, name: "Sté Jasmin" }],
    getAllArticleCategories: (type) => hold(categoryCalls, { type }),
  };
  return { sources, categoryCalls, employeeCalls, warehouseCalls };
}

const employee = (id: number): ReportEmployee => ({ id, name: `E${id}`, is_active: 1 });

describe("the reports page's option lists", () => {
  it("ignores a category list overtaken by a newer article type, and unticks what the newer one lacks", async () => {
    const scripted = scriptedSources();
    const { result, rerender } = renderHook(({ type }) => useReportOptions(type, scripted.sources), {
      initialProps: { type: "all" as InventoryArticleType },
    });
    await act(async () => scripted.categoryCalls[0].resolve(["Papier", "Outils"]));
    act(() => result.current.setSelectedCategories(["Papier", "Outils"]));

    rerender({ type: "normal" });
    rerender({ type: "consumable" });
    expect(scripted.categoryCalls.map((call) => call.type)).toEqual(["all", "normal", "consumable"]);
    expect(result.current.categoriesLoading).toBe(true);
    await act(async () => scripted.categoryCalls[2].resolve(["PAPIER"]));
    await act(async () => scripted.categoryCalls[1].resolve(["Outils", "Vis"]));
    expect(result.current.categories).toEqual(["PAPIER"]);
    expect(result.current.selectedCategories).toEqual(["Papier"]);
    expect(result.current.categoriesLoading).toBe(false);
  });

  it("keeps the reason of a failed list for the page, the other lists as read, and reads it again", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const scripted = scriptedSources();
    const { result, unmount } = renderHook(() => useReportOptions("all", scripted.sources));
    await act(async () => scripted.employeeCalls[0].resolve([employee(1), employee(2)]));
    await act(async () => scripted.warehouseCalls[0].reject(new Error("disque plein")));
    expect(result.current.reads.warehouses.failure).toBe("disque plein");
    expect(result.current.warehouses).toBeNull();
    expect(result.current.reads.employees.failure).toBeNull();
    expect(result.current.clients).toEqual([{ id: 1, name: "Sté Jasmin" }]);

    await act(async () => {
      const again = result.current.reads.warehouses.reload();
      scripted.warehouseCalls[1].resolve(true);
      await again;
    });
    expect(result.current.reads.warehouses.failure).toBeNull();
    expect(result.current.warehouses).toEqual([{ id: 4, name: "Dépôt Sfax" }]);
    unmount();
    vi.restoreAllMocks();
  });

  it("unticks employees no longer offered and shows warehouses in advanced mode", async () => {
    const scripted = scriptedSources();
    const { result, unmount } = renderHook(() => useReportOptions("all", scripted.sources));
    act(() => result.current.setSelectedEmployees([1, 2]));
    await act(async () => scripted.employeeCalls[0].resolve([employee(2)]));
    await act(async () => scripted.warehouseCalls[0].resolve(true));
    expect(result.current.selectedEmployees).toEqual([2]);
    expect(result.current.employeesLoading).toBe(false);
    expect(result.current.warehouses).toEqual([{ id: 4, name: "Dépôt Sfax" }]);
    unmount();
  });
});
