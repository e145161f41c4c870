// Run by checkShopStart (bench/support/busyShop.ts) in a process of its own: one start of the data
// layer on a busy shop's folder (BENCH_SHOP_HOME), the program's check of the data files, and the
// dashboard's figures compared with the generator's sums (BENCH_SHOP_SUMS). Prints "shop start: ok"
// or exits with every difference.
import { startHost } from "../../tests/support/host";
import { judgeDataFiles } from "../../ui/data/fileChecks";
import { initDatabase } from "../../ui/data/init";
import { loadDashboard } from "../../ui/dashboard/services/dashboardData";
import type { ShopSums } from "./busyShopPlan";

const home = process.env.BENCH_SHOP_HOME;
const expected = JSON.parse(process.env.BENCH_SHOP_SUMS ?? "null") as ShopSums | null;
if (!home || !expected) throw new Error("BENCH_SHOP_HOME and BENCH_SHOP_SUMS are needed");

const host = await startHost({ home, keepFolder: true });
try {
  await initDatabase();
  await judgeDataFiles();
  const { figures, failures } = await loadDashboard(new Date(`${expected.today}T12:00:00`));
  const read = {
    totalArticles: figures.totalArticles,
    lowStock: figures.lowStock.length,
    entriesToday: figures.entriesToday,
    exitsToday: figures.exitsToday,
    cashBalance: figures.cashBalance,
    bankBalance: figures.bankBalance,
    bankAccountCount: figures.bankAccountCount,
    months: figures.months.map((bucket) => ({ ym: bucket.ym, count: bucket.count })),
  };
  const differences = Object.entries(read)
    .filter(([key, value]) => JSON.stringify(value) !== JSON.stringify(expected[key as keyof ShopSums]))
    .map(([key, value]) => `${key}: the dashboard reads ${JSON.stringify(value)}, the generator summed ${JSON.stringify(expected[key as keyof ShopSums])}`);
  if (Object.keys(failures).length > 0) differences.push(`failed reads: ${JSON.stringify(failures)}`);
  if (differences.length > 0) {
    console.error(`the dashboard does not match the busy shop's sums:\n${differences.join("\n")}`);
    process.exitCode = 1;
  } else {
    console.log("shop start: ok");
  }
} finally {
  await host.stop();
}
