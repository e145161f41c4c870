import { describe, expect, it } from "vitest";
import { keepOfferedCategories, lineCountText, pageCellText, reportFiltersOf, tickedCountText } from "./reportsPageRules";

const blank = { dateFrom: "", dateTo: "", articleType: "all" as const, selectedCategories: [], warehouse: "", selectedEmployees: [], client: "" };

describe("the reports page's rules", () => {
  it.each([
    [
      "nothing chosen",
      blank,
      { dateFrom: null, dateTo: null, categories: null, articleType: "all", warehouseId: null, employeeIds: null, clientId: null },
    ],
    [
      "every choice, dates trimmed and ids read as integers",
      {
        dateFrom: " 2024-01-01 ",
        dateTo: "2024-12-31",
        articleType: "consumable" as const,
        selectedCategories: ["Papier"],
        warehouse: "3",
        selectedEmployees: [7, 2],
        client: "12",
      },
      {
        dateFrom: "2024-01-01",
        dateTo: "2024-12-31",
        categories: ["Papier"],
        articleType: "consumable",
        warehouseId: 3,
        employeeIds: [7, 2],
        clientId: 12,
      },
    ],
    ["blank dates", { ...blank, dateFrom: "   ", dateTo: " " }, { dateFrom: null, dateTo: null }],
  ])("sends %s", (_name, choices, expected) => {
    expect(reportFiltersOf(choices)).toMatchObject(expected);
  });

  it("counts lines and ticked options, plural above one", () => {
    expect([0, 1, 2].map(lineCountText)).toEqual(["0 ligne", "1 ligne", "2 lignes"]);
    expect([0, 1, 2].map((n) => tickedCountText(n, "sélectionnée"))).toEqual(["", "(1 sélectionnée)", "(2 sélectionnées)"]);
    expect(tickedCountText(3, "sélectionné")).toBe("(3 sélectionnés)");
  });

  it.each([
    ["liste_factures", null, "currency", "—"],
    ["fiche_client", null, "currency", ""],
    ["fiche_client", 12.5, "currency", "12.500 TND"],
    ["fiche_client", "", "date", "—"],
    ["solde_clients", "", "text", ""],
    ["liste_factures", 0, "currency", "0.000 TND"],
  ] as const)("shows %s cell %j of type %s as %j", (kind, value, type, text) => {
    expect(pageCellText(kind, value, type)).toBe(text);
  });

  it("keeps the ticked categories still offered, ignoring case, in their own spelling", () => {
    expect(keepOfferedCategories(["Papier", "Outils", "encre"], ["papier", "Encre", "Carton"])).toEqual(["Papier", "encre"]);
    expect(keepOfferedCategories(["Papier"], [])).toEqual([]);
  });
});
