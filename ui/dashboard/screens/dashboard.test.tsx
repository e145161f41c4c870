// @vitest-environment jsdom
import "../../../tests/support/dom";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { startHost, type TestHost } from "../../../tests/support/host";
import { initDatabase } from "../../data/init";
import { getConsumablesDatabase, getDatabase } from "../../data/handles";
import type { Database } from "../../data/database";
import { toLocalIsoDate } from "../../data/dates";
import { buildMonthBuckets, loadDashboard } from "../services/dashboardData";
import { chartGeometry } from "./MonthlyInvoiceChart";
import { DashboardPage } from "./DashboardPage";
import { getCaisseBalance } from "../../treasury/cash/balances";

// The host answers slowly on a busy machine.

let host: TestHost;
let main: Database;
let consumables: Database;

beforeAll(async () => {
  host = await startHost();
  await initDatabase();
  main = getDatabase();
  consumables = getConsumablesDatabase();
});
afterAll(async () => {
  await host.stop();
});

const MAIN_TABLES = [
  "portefeuille_items",
  "caisse_movements",
  "bank_account_movements",
  "bank_accounts",
  "reglements",
  "depenses",
  "invoices",
  "products",
  "clients",
];
beforeEach(async () => {
  for (const table of MAIN_TABLES) await main.execute(`DELETE FROM ${table}`);
  await consumables.execute("DELETE FROM consumable_articles");
  await main.execute("DELETE FROM company_settings WHERE key = 'caisse_starting_balance'");
});

async function client(): Promise<number> {
  const { lastInsertId } = await main.execute("INSERT INTO clients (societe, nom) VALUES ('Sté', 'Client')");
  return lastInsertId;
}

async function payment(clientId: number, amount: number, date: string, method: string, type = "reglement_facture") {
  const { lastInsertId } = await main.execute(
    "INSERT INTO reglements (client_id, amount, date, payment_method, type) VALUES (?, ?, ?, ?, ?)",
    [clientId, amount, date, method, type],
  );
  return lastInsertId;
}

async function instrument(reglementId: number, status: string, date: string) {
  await main.execute(
    `INSERT INTO portefeuille_items (reglement_id, type, reference, client_name, amount, payment_date, due_date, status)
     VALUES (?, 'check', 'CH1', 'Client', 1, ?, ?, ?)`,
    [reglementId, date, date, status],
  );
}

async function expense(amount: number, date: string) {
  await main.execute(
    "INSERT INTO depenses (date, compte, libelle, montant_ttc, type_reglement) VALUES (?, 'caisse', 'Loyer', ?, 'cash')",
    [date, amount],
  );
}

async function movement(table: "caisse_movements" | "bank_account_movements", type: string, amount: number, account?: number) {
  if (table === "caisse_movements") {
    await main.execute("INSERT INTO caisse_movements (date, amount, movement_type, source) VALUES ('2025-01-01', ?, ?, 'manuel')", [amount, type]);
  } else {
    await main.execute(
      "INSERT INTO bank_account_movements (bank_account_id, date, amount, movement_type, source) VALUES (?, '2025-01-01', ?, ?, 'manuel')",
      [account, amount, type],
    );
  }
}

async function bankAccount(name: string, starting: number): Promise<number> {
  const { lastInsertId } = await main.execute(
    `INSERT INTO bank_accounts (account_name, bank_name, account_number, account_holder, account_type, starting_balance)
     VALUES (?, 'BIAT', '0001', 'Gérant', 'manager', ?)`,
    [name, starting],
  );
  return lastInsertId;
}

async function product(name: string, stock: number, flags: { service?: number; active?: number } = {}) {
  await main.execute("INSERT INTO products (name, category, buy_price, stock, is_service, is_active) VALUES (?, 'Cat', 1, ?, ?, ?)", [
    name,
    stock,
    flags.service ?? 0,
    flags.active ?? 1,
  ]);
}

async function consumable(name: string, stock: number, active = 1) {
  await consumables.execute("INSERT INTO consumable_articles (name, category, buy_price, stock, is_active) VALUES (?, 'Conso', 1, ?, ?)", [
    name,
    stock,
    active,
  ]);
}

let invoiceNumber = 0;
async function invoice(clientId: number, date: string) {
  await main.execute("INSERT INTO invoices (document_number, client_id, date, status) VALUES (?, ?, ?, 'paid')", [
    `FC-T${++invoiceNumber}`,
    clientId,
    date,
  ]);
}

describe("dashboard figures", () => {
  // A January day, so the twelve months run from February of the previous year.
  const now = new Date(2025, 0, 15, 10, 0, 0);
  const today = "2025-01-15";

  it("reads every figure from a seeded database", async () => {
    const c = await client();
    await payment(c, 100, today, "cash"); // counts
    await payment(c, 10.5, `${today} 18:45:00`, "transfer"); // a time after the day still counts
    await instrument(await payment(c, 20, today, "check"), "en_portefeuille", today); // still in the portfolio: counts
    await instrument(await payment(c, 30, today, "check"), "impaye", today); // unpaid
    await instrument(await payment(c, 40, today, "traite"), "perte", today); // lost
    await payment(c, 50, today, "avance"); // paid out of an advance
    await payment(c, 60, today, "avoir"); // paid out of a credit note
    await payment(c, 7.25, today, "cash", "avance"); // an advance received in cash counts
    await payment(c, 1000, "2025-01-14", "cash"); // yesterday

    await expense(12.345, `${today}T09:00:00`);
    await expense(0.655, today);
    await expense(500, "2025-01-16");

    await main.execute("INSERT INTO company_settings (key, value) VALUES ('caisse_starting_balance', '10.5')");
    await movement("caisse_movements", "credit", 4);
    await movement("caisse_movements", "debit", 20.25); // 10.5 + 4 − 20.25 = −5.75

    const a = await bankAccount("B", 100);
    const b = await bankAccount("A", 0.1);
    await movement("bank_account_movements", "credit", 0.2, a);
    await movement("bank_account_movements", "debit", 50, a);
    await movement("bank_account_movements", "credit", 0.2, b);

    await product("Vis", 2);
    await product("Écrou", 1);
    await product("Plein", 5); // exactly 5 is not low
    await product("Pose", 0, { service: 1 }); // services have no stock
    await product("Ancien", 1, { active: 0 });
    await consumable("Gants", 2);
    await consumable("Colle", 0);
    await consumable("Vieux", 0, 0);

    await invoice(c, "2024-01-31"); // before the first month
    await invoice(c, "2024-02-01");
    await invoice(c, "2024-02-29 10:00:00");
    await invoice(c, "2024-12-05");
    await invoice(c, today);
    await invoice(c, "2025-02-03"); // next month: not drawn

    const { figures, failures } = await loadDashboard(now);
    expect(failures).toEqual({});
    expect(figures.entriesToday).toBe(137.75); // 100 + 10.5 + 20 + 7.25
    expect(figures.exitsToday).toBe(13);
    expect(figures.cashBalance).toBe(-5.75);
    expect(figures.bankAccountCount).toBe(2);
    expect(figures.bankBalance).toBe(50.5); // (100 + 0.2 − 50) + (0.1 + 0.2)
    expect(figures.totalArticles).toBe(6); // 4 active products (the service counts) + 2 active consumables
    expect(figures.lowStock.map((article) => [article.name, article.stock])).toEqual([
      ["Colle", 0],
      ["Écrou", 1],
      ["Vis", 2],
      ["Gants", 2], // the product first between equal stocks
    ]);
    expect(figures.months.map((month) => month.ym)).toEqual(buildMonthBuckets(12, now).map((month) => month.ym));
    expect(figures.months[0]).toEqual({ ym: "2024-02", label: "Févr.", count: 2 });
    expect(figures.months[10]).toEqual({ ym: "2024-12", label: "Déc.", count: 1 });
    expect(figures.months[11]).toEqual({ ym: "2025-01", label: "Janv.", count: 1 });
    expect(figures.months.reduce((sum, month) => sum + month.count, 0)).toBe(4);
  });

  it("shows the cash balance the treasury computes, a starting balance such as \"100 TND\" included", async () => {
    await main.execute("INSERT INTO company_settings (key, value) VALUES ('caisse_starting_balance', '100 TND')");
    await movement("caisse_movements", "debit", 0.1);
    const { figures } = await loadDashboard(now);
    expect(figures.cashBalance).toBe(99.9);
    expect(figures.cashBalance).toBe(await getCaisseBalance(main));
  });

  it("reads every figure on its own: a failing one keeps its start value and says why", async () => {
    const c = await client();
    await payment(c, 5, today, "cash");
    await movement("caisse_movements", "credit", 9);
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    await main.execute("ALTER TABLE depenses RENAME TO depenses_away");
    try {
      const { figures, failures } = await loadDashboard(now);
      expect(failures).toEqual({ exits: "La lecture des données a échoué. (SQLite error 1: no such table: depenses)" });
      expect(figures.exitsToday).toBe(0);
      expect(figures.entriesToday).toBe(5);
      expect(figures.cashBalance).toBe(9); // read after the failing one
      expect(figures.months).toHaveLength(12);
      expect(errors).toHaveBeenCalledWith("Error loading dashboard data:", expect.anything());
    } finally {
      await main.execute("ALTER TABLE depenses_away RENAME TO depenses");
      errors.mockRestore();
    }
  });
});

describe("month buckets and chart", () => {
  it("counts twelve months back across the year", () => {
    expect(buildMonthBuckets(3, new Date(2025, 0, 31)).map((m) => `${m.ym} ${m.label}`)).toEqual([
      "2024-11 Nov.",
      "2024-12 Déc.",
      "2025-01 Janv.",
    ]);
    const year = buildMonthBuckets(12, new Date(2025, 6, 31, 23, 59));
    expect(year[0].ym).toBe("2024-08");
    expect(year[11]).toEqual({ ym: "2025-07", label: "Juil.", count: 0 });
  });

  it.each([
    [1, [0, 0, 1, 1, 1]],
    [10, [0, 3, 5, 8, 10]],
    [0, [0, 0, 1, 1, 1]],
  ])("labels the grid for a largest count of %i", (top, labels) => {
    const points = buildMonthBuckets(12, new Date(2025, 5, 1)).map((m, i) => ({ ...m, count: i === 3 ? top : 0 }));
    const { grid, bars } = chartGeometry(points);
    expect(grid.map((line) => line.label)).toEqual(labels);
    expect(grid.map((line) => line.y)).toEqual([208, 160, 112, 64, 16]);
    expect(bars[0].width).toBeCloseTo(46.17, 2);
    expect(bars[11].x + bars[11].width).toBeCloseTo(704, 6);
    if (top > 0) expect(bars[3]).toMatchObject({ y: 16, height: 192 });
  });
});

describe("DashboardPage", () => {
  const card = (label: string) => within(screen.getByRole("group", { name: label }));

  it("shows zero figures, no account and the empty chart on an empty database", async () => {
    render(<DashboardPage />);
    expect(screen.getByText("Chargement du tableau de bord…")).toBeTruthy();
    await screen.findByRole("heading", { name: "Tableau de bord" });
    expect(card("Solde banque").getByText("0.000 TND")).toBeTruthy();
    expect(card("Solde banque").getByText("Aucun compte bancaire configuré")).toBeTruthy();
    expect(card("Total des articles").getByText("0")).toBeTruthy();
    expect(screen.queryByText("Articles en stock faible")).toBeNull();
    expect(screen.getByTestId("invoice-total").textContent).toBe("0 facture · 12 derniers mois");
    expect(screen.getByText("Aucune facture client créée sur les 12 derniers mois")).toBeTruthy();
    expect(screen.queryByRole("img")).toBeNull();
  });

  it("shows the figures, the low-stock list and the chart with singular and plural words", async () => {
    const c = await client();
    await payment(c, 12.5, toLocalIsoDate(), "cash");
    await movement("caisse_movements", "debit", 3);
    await bankAccount("Principal", 1);
    await product("Vis", 2);
    await consumable("Gants", 2);
    await invoice(c, toLocalIsoDate());

    render(<DashboardPage />);
    await screen.findByRole("heading", { name: "Tableau de bord" });
    expect(card("Entrées aujourd'hui").getByText("12.500 TND")).toBeTruthy();
    expect(card("Solde caisse").getByText("-3.000 TND")).toBeTruthy();
    expect(card("Solde banque").getByText("Cumul de 1 compte bancaire")).toBeTruthy();
    expect(card("Alertes de stock faible").getByText("2")).toBeTruthy();
    const rows = within(screen.getByRole("list", { name: "Articles en stock faible" })).getAllByRole("listitem");
    expect(rows.map((row) => row.textContent)).toEqual(["VisCatStock : 2", "GantsConsoStock : 2"]);
    expect(screen.getByTestId("invoice-total").textContent).toBe("1 facture · 12 derniers mois");
    expect(screen.getByRole("img", { name: "Nombre de factures client créées par mois" })).toBeTruthy();

    await bankAccount("Second", 0);
    await bankAccount("Troisième", 0);
    await invoice(c, toLocalIsoDate());
    render(<DashboardPage />);
    await screen.findByText("Cumul de 3 comptes bancaires");
    expect(screen.getByText("2 factures · 12 derniers mois")).toBeTruthy();
  });

  it("shows in its card why a figure could not be read, the others as read, and reads again", async () => {
    await product("Vis", 1);
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    await main.execute("ALTER TABLE depenses RENAME TO depenses_away");
    let renamed = true;
    try {
      render(<DashboardPage />);
      await screen.findByRole("heading", { name: "Tableau de bord" });
      const failure = card("Sorties aujourd'hui").getByRole("alert");
      expect(failure.textContent).toContain("La lecture des données a échoué. (SQLite error 1: no such table: depenses)");
      expect(card("Sorties aujourd'hui").queryByText("0.000 TND")).toBeNull();
      expect(screen.getAllByRole("alert")).toHaveLength(1);
      expect(card("Total des articles").getByText("1")).toBeTruthy();
      expect(card("Solde caisse").getByText("0.000 TND")).toBeTruthy();
      expect(screen.getByTestId("invoice-total").textContent).toBe("0 facture · 12 derniers mois");

      await main.execute("ALTER TABLE depenses_away RENAME TO depenses");
      renamed = false;
      await userEvent.setup().click(within(failure).getByRole("button", { name: "Réessayer" }));
      expect(await card("Sorties aujourd'hui").findByText("0.000 TND")).toBeTruthy();
      expect(screen.queryByRole("alert")).toBeNull();
    } finally {
      if (renamed) await main.execute("ALTER TABLE depenses_away RENAME TO depenses");
      errors.mockRestore();
    }
  });
});
