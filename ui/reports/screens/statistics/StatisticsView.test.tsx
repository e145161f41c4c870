// @vitest-environment jsdom
import "../../../../tests/support/dom";
import { describe, expect, it, vi } from "vitest";
import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { StatisticsEntityRow, StatisticsRange, StatisticsSummary } from "../../services/statisticsQueries";
import { purchaseStatisticsConfig, salesStatisticsConfig, type StatisticsConfig } from "./statisticsConfig";
import { StatisticsView } from "./StatisticsView";

const day = (date: string, ttc: number) => ({ date, count: 1, ht: ttc, tva: 0, ttc });
const summary = (series: ReturnType<typeof day>[]): StatisticsSummary => ({
  count: series.length,
  ht: series.reduce((s, d) => s + d.ht, 0),
  tva: 0,
  ttc: series.reduce((s, d) => s + d.ttc, 0),
  series,
  secondaryCount: 4,
});
const entity = (id: number, name: string, secondary: string | null, ttc: number): StatisticsEntityRow => ({
  id,
  name,
  secondary,
  count: 1,
  ht: ttc,
  ttc,
});

// Loaders answered by the test: each call's range is recorded and its answer is the test's to give.
function scriptedConfig(base: StatisticsConfig) {
  const calls: { range: StatisticsRange; resolve: (summary: StatisticsSummary) => void; reject: (error: Error) => void }[] = [];
  let entities: StatisticsEntityRow[] = [];
  const config: StatisticsConfig = {
    ...base,
    loadGlobal: (range) => new Promise((resolve, reject) => calls.push({ range, resolve, reject })),
    loadByEntity: async () => entities,
    loadByArticle: async () => [],
    loadByLibelle: base.loadByLibelle ? async () => [] : undefined,
  };
  return { config, calls, setEntities: (rows: StatisticsEntityRow[]) => (entities = rows) };
}

const cell = (text: string) => screen.getByRole("cell", { name: text });

describe("StatisticsView", () => {
  it("keeps shares while searching and shows — when the whole is 0", async () => {
    const user = userEvent.setup();
    const scripted = scriptedConfig(salesStatisticsConfig);
    scripted.setEntities([entity(1, "Alpha", "Ali", 75), entity(2, "Beta", "Sonia", 25)]);
    render(<StatisticsView config={scripted.config} />);
    await act(async () => scripted.calls[0].resolve(summary([day("2024-03-05", 100)])));
    await user.click(screen.getByRole("button", { name: "Par client" }));
    expect(cell("25.0 %")).toBeTruthy();
    await user.type(screen.getByPlaceholderText("Rechercher…"), "SONIA");
    expect(screen.queryByText("Alpha")).toBeNull();
    expect(cell("25.0 %")).toBeTruthy();

    scripted.setEntities([entity(3, "Gamma", null, 0)]);
    await user.click(screen.getByRole("button", { name: "Ce mois" }));
    await act(async () => scripted.calls[1].resolve(summary([])));
    await user.clear(screen.getByPlaceholderText("Rechercher…"));
    expect(cell("—")).toBeTruthy();
  });

  it("drops a superseded load, and says why a load failed in place of the figures until it is read again", async () => {
    const user = userEvent.setup();
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const scripted = scriptedConfig(purchaseStatisticsConfig);
    render(<StatisticsView config={scripted.config} />);
    await act(async () => scripted.calls[0].resolve(summary([day("2024-03-05", 10)])));
    const ttcCard = () => within(screen.getByRole("group", { name: "Total TTC" }));
    expect(ttcCard().getByText("10.000 TND")).toBeTruthy();
    expect(within(screen.getByRole("group", { name: "Nombre de factures fournisseur" })).getByText("4")).toBeTruthy();
    expect(screen.queryByRole("group", { name: "Total HT" })).toBeNull();

    // Two period changes: the first answers last and is dropped.
    await user.click(screen.getByRole("button", { name: "Cette année" }));
    await user.click(screen.getByRole("button", { name: "Ce mois" }));
    await act(async () => scripted.calls[2].resolve(summary([day("2024-03-05", 30)])));
    await act(async () => scripted.calls[1].resolve(summary([day("2024-03-05", 999)])));
    expect(ttcCard().getByText("30.000 TND")).toBeTruthy();

    await user.click(screen.getByRole("button", { name: "Tout" }));
    await act(async () => scripted.calls[3].reject(new Error("La base de données est occupée.")));
    const failure = screen.getByRole("alert");
    expect(failure.textContent).toContain("La base de données est occupée.");
    // The figures of the period before are not shown as those of this one.
    expect(screen.queryByRole("group", { name: "Total TTC" })).toBeNull();
    expect(errors).toHaveBeenCalledWith("Failed to load statistics:", expect.any(Error));
    expect(screen.queryByText("Chargement…")).toBeNull();

    await user.click(within(failure).getByRole("button", { name: "Réessayer" }));
    await act(async () => scripted.calls[4].resolve(summary([day("2024-03-05", 40)])));
    expect(ttcCard().getByText("40.000 TND")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
    errors.mockRestore();
  });
});
