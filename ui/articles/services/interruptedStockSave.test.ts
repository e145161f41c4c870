// A stock entry of 25 lines killed in the middle of its save, on the real host: the program is
// killed (SIGKILL) once the consumables file has committed its consumable lines while the main
// file's transaction is still open. The files then hold no group, and the next start removes the
// consumable lines left behind and gives the number back.
import { join } from "node:path";
import { afterAll, afterEach, expect, it } from "vitest";
import type { TestHost } from "../../../tests/support/host";
import { readOutside } from "../../../tests/support/sqliteOutside";
import { freshStart, newHome, removeHome } from "../../data/testing/dataLayer";
import { addConsumable, addProduct } from "./testing/stockFixture";

let host: TestHost | undefined;
const home = newHome();
afterEach(async () => {
  await host?.stop();
  host = undefined;
});
afterAll(() => removeHome(home));

async function start() {
  const layer = await freshStart(home);
  host = layer.host;
  await layer.initDatabase();
  const handles = layer.handles;
  return {
    ...layer,
    cdb: handles.getConsumablesDatabase(),
    ...(await import("./stockGroups")),
    ...(await import("../../host/invoke")),
  };
}

const entry = (lines: { product_id: number; is_consumable: boolean; quantity: number }[]) => ({
  type: "IN" as const,
  source: "manual",
  created_at: "2025-03-01T10:15:00",
  lines,
});

it("leaves no empty group after a kill mid-save; the next start tidies its consumable lines and gives the number back", async () => {
  const first = await start();
  const lines = [];
  for (let i = 0; i < 25; i++) {
    lines.push(
      i % 2 === 0
        ? { product_id: await addProduct(first.main, `Article ${i}`), is_consumable: false, quantity: 2 }
        : { product_id: await addConsumable(first.cdb, `Consommable ${i}`), is_consumable: true, quantity: 3 },
    );
  }
  const consumablesPath = first.handles.CONSUMABLES_DATABASE_PATH;
  const transport = first.host.transport;
  const exited = new Promise((resolve) => first.host.process.once("exit", resolve));
  let killed = false;
  // The first call after the consumables file committed never leaves the page: the program is
  // killed there.
  first.setTransport({
    async send(cmd, args) {
      if (killed) return new Promise<string>(() => undefined);
      const answer = await transport.send(cmd, args);
      if (args.db === consumablesPath && args.query === "COMMIT") {
        killed = true;
        first.host.process.kill("SIGKILL");
      }
      return answer;
    },
  });
  void first.createStockMovementGroup(entry(lines)).catch(() => undefined);
  await exited;
  expect(killed).toBe(true);
  host = undefined;

  const main = join(first.host.dataDir, "gestion_commercial.db");
  const consumables = join(first.host.dataDir, "gestion_commercial_consommables.db");
  expect(readOutside(main, "SELECT COUNT(*) FROM stock_movement_groups", "SELECT COUNT(*) FROM stock_movements")).toEqual([
    [[0]],
    [[0]],
  ]);
  // The twelve consumable lines were committed together, with their stock.
  expect(readOutside(consumables, "SELECT COUNT(*) FROM consumable_stock_movements", "SELECT SUM(stock) FROM consumable_articles")).toEqual([
    [[12]],
    [[36]],
  ]);

  // The next start: what the application runs once the files are judged whole.
  const next = await start();
  expect(await next.tidyInterruptedStockSaves()).toBe(12);
  expect(await next.cdb.select("SELECT COUNT(*) AS n FROM consumable_stock_movements")).toEqual([{ n: 0 }]);
  expect(await next.cdb.select("SELECT SUM(stock) AS stock FROM consumable_articles")).toEqual([{ stock: 0 }]);
  const again = await next.createStockMovementGroup(entry(lines.slice(0, 3)));
  expect((await next.getStockMovementGroup(again))!.number).toBe("ENT-00001");
});
