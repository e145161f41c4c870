import { describe, expect, it } from "vitest";
import { statisticsChartGeometry } from "./StatisticsBarChart";
import { groupStatisticsSeries, longPeriodLabel, presetRange, shareText, statisticsChartPoints } from "./statisticsSeries";

const summary = (series: { date: string; count: number; ht: number; tva: number; ttc: number }[]) => ({
  count: 0,
  ht: 0,
  tva: 0,
  ttc: 0,
  series,
});

describe("statistics series", () => {
  const days = summary([
    { date: "2023-12-30", count: 1, ht: 10, tva: 1, ttc: 11 },
    { date: "2024-02-03", count: 2, ht: 20, tva: 2, ttc: 22 },
    { date: "2024-02-28", count: 1, ht: 5, tva: Number.NaN, ttc: 6 },
  ]);

  it("groups by month newest first for the table and oldest first for the chart", () => {
    expect(groupStatisticsSeries(days, "month")).toEqual([
      { key: "2024-02", count: 3, ht: 25, tva: 2, ttc: 28 },
      { key: "2023-12", count: 1, ht: 10, tva: 1, ttc: 11 },
    ]);
    expect(statisticsChartPoints(days, "month").map((point) => [point.key, point.label])).toEqual([
      ["2023-12", "12/2023"],
      ["2024-02", "02/2024"],
    ]);
    expect(groupStatisticsSeries(days, "year").map((row) => [row.key, row.ttc])).toEqual([
      ["2024", 28],
      ["2023", 11],
    ]);
    expect(groupStatisticsSeries(null, "month")).toEqual([]);
  });

  it.each([
    ["2024-03", "month", "Mars 2024"],
    ["2024-13", "month", "13 2024"],
    ["2024", "year", "2024"],
  ] as const)("labels %s (%s) as %s", (key, groupBy, label) => {
    expect(longPeriodLabel(key, groupBy)).toBe(label);
  });

  it("shows shares with one decimal, or — when the whole is not above zero", () => {
    expect(shareText(1, 8)).toBe("12.5 %");
    expect(shareText(0, 0)).toBe("—");
  });

  it.each([
    ["month", { from: "2024-02-01", to: "2024-02-29" }],
    ["year", { from: "2024-01-01", to: "2024-12-31" }],
    ["all", { from: "", to: "" }],
  ] as const)("preset %s in February 2024", (preset, range) => {
    expect(presetRange(preset, new Date(2024, 1, 14, 23, 30))).toEqual(range);
  });
});

describe("statistics chart geometry", () => {
  it("widens with the points and labels the grid from the maximum down to 0", () => {
    const points = Array.from({ length: 20 }, (_, i) => ({ key: `k${i}`, label: `Période longue ${i}`, ttc: i === 3 ? 1234.5 : 10 }));
    const geometry = statisticsChartGeometry(points);
    expect(geometry.width).toBe(1040);
    expect(geometry.grid.map((line) => line.label)).toEqual([1235, 926, 617, 309, 0]);
    expect(geometry.grid.map((line) => line.y)).toEqual([20, 75, 130, 185, 240]);
    expect(geometry.bars[1]).toMatchObject({ x: 112, label: "Période lo…" });
    expect(geometry.bars[3]).toMatchObject({ y: 20, height: 220 });
    expect(statisticsChartGeometry([]).width).toBe(760);
  });
});
