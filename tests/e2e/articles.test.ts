import { afterAll, beforeAll, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { syncWarehouses } from "../../ui/articles/services/stockMode";
import { upsertCompanySetting } from "../../ui/data/companySettings";
import { initDatabase } from "../../ui/data/init";
import { holdInvocations } from "../support/heldInvocations";
import { openJourneyPage, pageChecks, startJourney, type Journey } from "../support/journey";

let journey: Journey;

beforeAll(async () => {
  journey = await startJourney("tests/e2e/pages/articles.tsx");
  // Advanced stock mode with two warehouses, as the settings page leaves it.
  await initDatabase();
  await upsertCompanySetting("stock_mode", "advanced");
  await upsertCompanySetting("number_of_warehouses", "2");
  await syncWarehouses(2, ["Dépôt A", "Dépôt B"]);
});

afterAll(() => journey?.stop());

async function addArticle(page: Page, fields: { name: string; category: string; buy: string; sell?: string }) {
  await page.getByRole("button", { name: "Ajouter un article" }).click();
  const form = page.getByRole("dialog");
  await expect.poll(() => form.getByLabel("Code-barres").inputValue()).toBe("Généré à l'enregistrement");
  await form.getByLabel("Nom de l'article").fill(fields.name);
  await form.getByLabel("Catégorie").fill(fields.category);
  if (fields.sell === undefined) await form.getByLabel(/^Article consommable/).check();
  await form.getByLabel("Prix d'achat (TND)").fill(fields.buy);
  if (fields.sell !== undefined) await form.getByLabel("Prix de vente (TND)").fill(fields.sell);
  await form.getByRole("button", { name: "Ajouter" }).click();
  await form.waitFor({ state: "detached" });
}

const row = (page: Page, name: string) => page.getByTestId("article-row").filter({ hasText: name });
const cellTexts = (locator: ReturnType<Page["getByTestId"]>) =>
  locator.locator("td").evaluateAll((cells) => cells.map((cell) => cell.textContent));

it("keeps the catalogue and moves stock from the screens", async () => {
  const { page, errors } = await openJourneyPage(journey, "/__test/articles.html");
  await page.getByText("Aucun article dans l'inventaire").waitFor();

  await addArticle(page, { name: "Marteau", category: "Outillage", buy: "8", sell: "12.5" });
  await addArticle(page, { name: "Gants", category: "Outillage", buy: "2" });
  await expect.poll(() => cellTexts(row(page, "Marteau"))).toEqual([
    "A-0001", "Marteau", "Outillage", "8.000 TND", "12.500 TND", "—", "0", "",
  ]);
  await expect.poll(() => cellTexts(row(page, "Gants"))).toEqual([
    "A-0002", "Gants", "Outillage", "2.000 TND", "—", "Conso.", "0", "",
  ]);

  // One entry of both articles into the second warehouse.
  await page.getByRole("button", { name: "Entrée stock" }).click();
  const entry = page.getByRole("dialog");
  for (const [name, quantity] of [["Marteau", "10"], ["Gants", "4"]]) {
    await entry.getByPlaceholder("Nom ou code-barres…").fill(name);
    await entry.getByRole("button", { name: new RegExp(`^${name}`) }).click();
    await entry.getByLabel("Quantité *").fill(quantity);
    await entry.getByLabel("Quantité *").press("Enter");
  }
  await entry.getByLabel("Entrepôt *").selectOption({ label: "Dépôt B" });
  await entry.getByRole("button", { name: "Ajouter en stock" }).click();
  await entry.waitFor({ state: "detached" });
  await expect.poll(() => cellTexts(row(page, "Marteau")).then((cells) => cells[6])).toBe("10");

  // The count finds 7 hammers in that warehouse.
  await page.getByRole("button", { name: "Corriger stock" }).click();
  const correction = page.getByRole("dialog");
  await correction.getByPlaceholder("Nom ou code-barres…").fill("Marteau");
  await correction.getByRole("button", { name: /^Marteau/ }).click();
  await expect.poll(() => correction.getByTestId("current-stock").textContent()).toBe("0");
  await correction.getByLabel("Entrepôt").selectOption({ label: "Dépôt B" });
  await expect.poll(() => correction.getByTestId("current-stock").textContent()).toBe("10");
  await correction.getByLabel("Stock réel").fill("7");
  await correction.getByText("-3 → Mouvement de sortie sera créé").waitFor();
  await correction.getByRole("button", { name: "Corriger" }).click();
  await correction.waitFor({ state: "detached" });

  await expect.poll(() => cellTexts(row(page, "Marteau")).then((cells) => cells[6])).toBe("7");
  await row(page, "Marteau").getByRole("button", { name: "Stock par entrepôt" }).click();
  await expect.poll(() => page.getByTestId("warehouse-stocks").textContent()).toBe(
    "Stock par entrepôt :Dépôt A:0Dépôt B:7",
  );

  await page.getByRole("button", { name: "Voir mouvements" }).click();
  const history = page.getByRole("dialog");
  await history.getByText("2 mouvement(s) trouvé(s)").waitFor();
  const rows = history.getByTestId("movement-row");
  expect((await cellTexts(rows.nth(0))).slice(1, 7)).toEqual(["Marteau", "Sortie", "3", "Dépôt B", "Correction", "—"]);
  expect((await cellTexts(rows.nth(1))).slice(1, 7)).toEqual(["ENT-00001", "Entrée", "14", "Dépôt B", "Achat", "—"]);

  // The type filter reloads the rows after its pause. Its reads held back, the table shows
  // "Chargement…" where the rows were, and no count of the earlier criteria.
  let release = await holdInvocations(page, "stock_movement");
  await history.getByLabel("Type").selectOption("IN");
  await history.locator("tbody").getByText("Chargement…").waitFor();
  expect(await rows.count()).toBe(0);
  expect(await history.getByText(/mouvement\(s\) trouvé\(s\)/).count()).toBe(0);
  await release();
  await history.getByText("1 mouvement(s) trouvé(s)").waitFor();
  expect(await history.getByText("Chargement…").count()).toBe(0);
  await page.keyboard.press("Escape");
  await history.waitFor({ state: "detached" });

  // The ordered stock waits for its filters the same way, and states no count while it reads.
  await page.getByRole("button", { name: "Voir stock commandée" }).click();
  const ordered = page.getByRole("dialog");
  await ordered.getByText("0 ligne(s) — BC confirmés uniquement").waitFor();
  release = await holdInvocations(page, "sales_order_items");
  await ordered.getByLabel("Article").fill("Marteau");
  await ordered.locator("tbody").getByText("Chargement…").waitFor();
  expect(await ordered.locator("tbody").getAttribute("aria-busy")).toBe("true");
  expect(await ordered.getByText(/ligne\(s\) — BC confirmés uniquement/).count()).toBe(0);
  await release();
  await ordered.getByText("0 ligne(s) — BC confirmés uniquement").waitFor();
  expect(await ordered.getByText("Chargement…").count()).toBe(0);
  // The ledger invariants, checked by the page that now owns the databases.
  expect(await pageChecks(page).stockViolations()).toEqual([]);
  expect(errors).toEqual([]);
});

it("reads a long history a page at a time as it is scrolled, and counts every movement", async () => {
  const { page, errors } = await openJourneyPage(journey, "/__test/articles.html");
  const checks = pageChecks(page);
  // 450 entries of one article, an hour apart, the quantity telling each one's place (1 is the oldest).
  await checks.execute(
    "INSERT INTO products (id, barcode, name, category, buy_price, sell_price, stock) VALUES (500, 'A-0500', 'Vis longue', 'Quincaillerie', 1, 2, ?)",
    [(450 * 451) / 2],
  );
  await checks.execute(
    "WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < 450) " +
      "INSERT INTO stock_movements (product_id, type, quantity, source, created_at) " +
      "SELECT 500, 'IN', n, 'manual', strftime('%Y-%m-%dT%H:%M:%S', '2020-01-01', '+' || n || ' hours') FROM seq",
  );
  await page.getByRole("button", { name: "Voir mouvements" }).click();
  const history = page.getByRole("dialog");
  await history.getByLabel("Article").fill("Vis longue");
  await history.getByText("450 mouvement(s) trouvé(s)").waitFor();
  const rows = history.getByTestId("movement-row");
  const quantity = (locator: ReturnType<typeof rows.nth>) => locator.locator("td").nth(3).textContent();
  expect(await quantity(rows.first())).toBe("450");
  expect(await rows.count()).toBeLessThan(100);

  // Scrolled to its end again and again, the table reads the next pages until the oldest entry shows.
  await expect
    .poll(
      async () => {
        await history.evaluate((dialog) => dialog.scrollTo(0, dialog.scrollHeight));
        return quantity(rows.last());
      },
      { timeout: 30_000 },
    )
    .toBe("1");
  expect(await rows.count()).toBeLessThan(100);
  expect(await checks.stockViolations()).toEqual([]);
  expect(errors).toEqual([]);
});

it("reads prices typed the French way, key by key, and refuses an unreadable one beside its field", async () => {
  const { page, errors, messages } = await openJourneyPage(journey, "/__test/articles.html");
  await row(page, "Marteau").waitFor();
  await page.getByRole("button", { name: "Ajouter un article" }).click();
  const form = page.getByRole("dialog");
  await form.getByLabel("Nom de l'article").fill("Clou");
  await form.getByLabel("Catégorie").fill("Quincaillerie");
  await form.getByLabel("Prix d'achat (TND)").pressSequentially("1 000,250");
  const sell = form.getByLabel("Prix de vente (TND)");
  await sell.pressSequentially("1,2,5");
  await form.getByText("Nombre invalide : écrivez par exemple 12,5 ou 1 000,5", { exact: false }).waitFor();
  await form.getByRole("button", { name: "Ajouter" }).click();
  await expect.poll(() => messages().at(-1)).toBe("Veuillez remplir le prix de vente correctement.");
  await sell.clear();
  await sell.pressSequentially("12,5");
  expect(await sell.inputValue()).toBe("12,5");
  await form.getByRole("button", { name: "Ajouter" }).click();
  await form.waitFor({ state: "detached" });

  await expect.poll(() => cellTexts(row(page, "Clou")).then((cells) => cells.slice(3, 5))).toEqual(["1000.250 TND", "12.500 TND"]);
  expect(await pageChecks(page).rows("SELECT buy_price, sell_price FROM products WHERE name = 'Clou'")).toEqual([
    { buy_price: 1000.25, sell_price: 12.5 },
  ]);
  expect(errors).toEqual([]);
});
