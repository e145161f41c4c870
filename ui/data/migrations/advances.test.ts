// Every start sets an advance's applied amount to the sum of its allocations, rounded as the page
// rounds it, so that it agrees with the application payment the start writes for them.
import { afterAll, expect, it } from "vitest";
import { freshStart, newHome, removeHome } from "../testing/dataLayer";

const home = newHome();
afterAll(() => removeHome(home));

it("rounds the applied amount of allocations stored beyond three decimals as the page rounds their sum", async () => {
  const first = await freshStart(home);
  const db = await first.initDatabase();
  // Written as another program writes them: 30 + 1.0005 is 31.0004999…, shown 31.000.
  await db.execute("INSERT INTO clients (id, societe, nom) VALUES (1, 'Sté Jasmin', '')");
  await db.execute("INSERT INTO invoices (id, document_number, client_id, date, total_amount) VALUES (1, 'FC-00001', 1, '2024-03-01', 100)");
  await db.execute("INSERT INTO reglements (id, client_id, amount, date, payment_method, type) VALUES (1, 1, 100, '2024-02-01', 'cash', 'avance')");
  await db.execute(
    "INSERT INTO avance_allocations (avance_reglement_id, invoice_id, client_id, amount, date) VALUES (1, 1, 1, 30, '2024-03-05'), (1, 1, 1, 1.0005, '2024-03-05')",
  );
  await first.host.stop();

  const second = await freshStart(home);
  try {
    const again = await second.initDatabase();
    expect(await again.select("SELECT type, payment_method, amount, amount_applied FROM reglements ORDER BY id")).toEqual([
      { type: "avance", payment_method: "cash", amount: 100, amount_applied: 31 },
      { type: "reglement_facture", payment_method: "avance", amount: 31, amount_applied: 0 },
    ]);
  } finally {
    await second.host.stop();
  }
}, 60000);
