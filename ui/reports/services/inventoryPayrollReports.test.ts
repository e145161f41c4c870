import { beforeEach, describe, expect, it, vi } from "vitest";
import { getConsumablesDatabase } from "../../data/handles";
import { withTreasuryHost } from "../../treasury/testing/fixture";
import { getReport } from "./getReport";
import { getAllArticleCategories, listReportEmployees } from "./inventoryPayrollReports";
import { db } from "./testing/reportFixture";

withTreasuryHost();
beforeEach(async () => {
  for (const table of ["employee_presence", "employees", "stock_movements", "products", "warehouses"]) {
    await db.execute(`DELETE FROM ${table}`);
  }
  const consumables = getConsumablesDatabase();
  await consumables.execute("DELETE FROM consumable_stock_movements");
  await consumables.execute("DELETE FROM consumable_articles");
});

describe("payroll sheet", () => {
  let cin = 10000000;
  async function employee(first: string, last: string, base: number, period: string, active = 1): Promise<number> {
    cin += 1;
    return (
      await db.execute(
        "INSERT INTO employees (first_name, last_name, cin, salary_base, salary_period, hire_date, is_active) VALUES (?, ?, ?, ?, ?, '2023-01-01', ?)",
        [first, last, String(cin), base, period, active],
      )
    ).lastInsertId;
  }
  async function presence(employeeId: number, month: string, statuses: string[]): Promise<void> {
    for (const [index, status] of statuses.entries()) {
      await db.execute("INSERT INTO employee_presence (employee_id, date, status) VALUES (?, ?, ?)", [
        employeeId,
        `${month}-${String(index + 1).padStart(2, "0")}`,
        status,
      ]);
    }
  }
  async function salary(payee: string, amount: number, date: string, method: string, objet: string): Promise<void> {
    await db.execute(
      `INSERT INTO depenses (date, compte, libelle, partie_prenante, objet, montant_ttc, type_reglement, type_depense)
       VALUES (?, 'Salaires', 'Salaire', ?, ?, ?, ?, 'salaire')`,
      [date, payee, objet, amount, method],
    );
  }
  const times = (count: number, status: string) => Array<string>(count).fill(status);

  beforeEach(async () => {
    const sami = await employee("Sami", "Aloui", 3000, "monthly");
    await presence(sami, "2024-04", [...times(10, "present"), ...times(5, "late"), ...times(3, "absent")]);
    await salary("Sami  Aloui", 200, "2024-04-05", "cash", "Avance");
    await salary(" Sami Aloui ", 800, "2024-04-30", "virement", "Paiement complet");
    await salary("sami aloui", 999, "2024-04-30", "cash", "Paiement complet");

    const nadia = await employee("Nadia", "Ben Salah", 40, "daily");
    await presence(nadia, "2024-04", [...times(10, "present"), ...times(2, "late")]);
    await salary("Nadia Ben Salah", 500, "2024-05-10", "cash", "Paiement complet");
    await salary("Nadia Ben Salah", 500, "2024-05-31", "transfer", "Paiement complet");

    const karim = await employee("Karim", "Chebbi", 3000, "monthly");
    await presence(karim, "2024-02", times(15, "present"));
    await salary("Karim Chebbi", 100, "2024-02-20", "cheque", "Avance");

    await employee("Omar", "Dridi", 1000, "monthly", 0);
  });

  it("earns by month from the days paid, sums every salary payment and picks the usual mode", async () => {
    const sheet = await getReport("fiche_paie");
    expect(sheet.columns.map((column) => column.header)).toEqual(["Employé", "Montant total", "Avance", "Solde", "Mode de paiement"]);
    expect(sheet.rows).toEqual([
      { employee_name: "Sami Aloui", montant_total: 1500, avance: 1000, solde: 500, payment_method: "Virement" },
      { employee_name: "Nadia Ben Salah", montant_total: 480, avance: 1000, solde: 0, payment_method: "Virement" },
      { employee_name: "Karim Chebbi", montant_total: 1551.724, avance: 100, solde: 1451.724, payment_method: "Chèque" },
    ]);
  });

  it("applies the period to presence and payments alike", async () => {
    const april = await getReport("fiche_paie", { dateFrom: "2024-04-01", dateTo: "2024-04-30" });
    expect(april.rows.map((row) => [row.montant_total, row.avance, row.solde, row.payment_method])).toEqual([
      [1500, 1000, 500, "Virement"],
      [480, 0, 480, "—"],
      [0, 0, 0, "—"],
    ]);
  });

  it("shows exactly the chosen employees, inactive ones included", async () => {
    const listed = await listReportEmployees();
    expect(listed.map((e) => [e.name, e.is_active])).toEqual([
      ["Sami Aloui", 1],
      ["Nadia Ben Salah", 1],
      ["Karim Chebbi", 1],
      ["Omar Dridi", 0],
    ]);
    const chosen = await getReport("fiche_paie", { employeeIds: [listed[3].id, listed[2].id, -1] });
    expect(chosen.rows.map((row) => row.employee_name)).toEqual(["Karim Chebbi", "Omar Dridi"]);
    expect(chosen.rows[1]).toMatchObject({ montant_total: 0, avance: 0, solde: 0, payment_method: "—" });
    expect((await getReport("fiche_paie", { employeeIds: [999999] })).rows).toEqual([]);
  });

  it("gives the payments of a shared name to the later employee of the sheet", async () => {
    await employee("Sami", "Aloui", 0, "monthly");
    const rows = (await getReport("fiche_paie")).rows.filter((row) => row.employee_name === "Sami Aloui");
    expect(rows.map((row) => row.avance)).toEqual([0, 1000]);
  });
});

describe("inventory sheet", () => {
  async function product(name: string, category: string | null, stock: number, extra = ""): Promise<number> {
    const columns = extra ? `, ${extra.split("=")[0]}` : "";
    const value = extra ? `, ${extra.split("=")[1]}` : "";
    return (
      await db.execute(`INSERT INTO products (name, category, buy_price, sell_price, stock${columns}) VALUES (?, ?, 1, 2, ?${value})`, [
        name,
        category,
        stock,
      ])
    ).lastInsertId;
  }
  let firstWarehouse = 0;

  beforeEach(async () => {
    firstWarehouse = (await db.execute("INSERT INTO warehouses (name) VALUES ('Dépôt 1')")).lastInsertId;
    const second = (await db.execute("INSERT INTO warehouses (name) VALUES ('Dépôt 2')")).lastInsertId;
    const vis = await product("Vis", "Quincaillerie", 12);
    for (const [type, quantity, warehouse] of [
      ["IN", 10, firstWarehouse],
      ["OUT", 3, firstWarehouse],
      ["IN", 5, second],
      ["IN", 4, null],
    ] as const) {
      await db.execute("INSERT INTO stock_movements (product_id, type, quantity, warehouse_id, source) VALUES (?, ?, ?, ?, 'manual')", [
        vis,
        type,
        quantity,
        warehouse,
      ]);
    }
    await product("écrou", "Quincaillerie ", 4);
    await product("Boulon", null, 2);
    await product("Pose", "Services", 0, "is_service=1");
    await product("Ancien", "Archives", 9, "is_active=0");
    const consumables = getConsumablesDatabase();
    const gants = (
      await consumables.execute("INSERT INTO consumable_articles (id, name, category, buy_price, stock) VALUES (5001, 'Gants', 'Protection', 1, 7)")
    ).lastInsertId;
    await consumables.execute("INSERT INTO consumable_articles (id, name, category, buy_price, stock) VALUES (5002, 'Chiffon', 'QUINCAILLERIE', 1, 3)");
    await consumables.execute("INSERT INTO consumable_stock_movements (product_id, type, quantity, warehouse_id) VALUES (?, 'IN', 2, ?)", [
      gants,
      firstWarehouse,
    ]);
  });

  const sheetRows = async (filters = {}) =>
    (await getReport("fiche_inventaire", filters)).rows.map((row) => [row.name, row.category, row.quantity]);

  it("lists sale articles and consumables by name, with the stored stock or that of one warehouse", async () => {
    expect(await sheetRows()).toEqual([
      ["Boulon", "—", 2],
      ["Chiffon", "QUINCAILLERIE", 3],
      ["écrou", "Quincaillerie", 4],
      ["Gants", "Protection", 7],
      ["Vis", "Quincaillerie", 12],
    ]);
    expect(await sheetRows({ warehouseId: firstWarehouse, articleType: "normal" })).toEqual([
      ["Boulon", "—", 0],
      ["écrou", "Quincaillerie", 0],
      ["Vis", "Quincaillerie", 7],
    ]);
    expect(await sheetRows({ warehouseId: firstWarehouse, articleType: "consumable" })).toEqual([
      ["Chiffon", "QUINCAILLERIE", 0],
      ["Gants", "Protection", 2],
    ]);
    expect(await sheetRows({ categories: [" QUINCAILLERIE", ""] })).toEqual([
      ["Chiffon", "QUINCAILLERIE", 3],
      ["écrou", "Quincaillerie", 4],
      ["Vis", "Quincaillerie", 12],
    ]);
  });

  it("offers the categories once each, spelled as the sale articles first spell them", async () => {
    expect(await getAllArticleCategories()).toEqual(["Protection", "Quincaillerie"]);
    expect(await getAllArticleCategories("consumable")).toEqual(["Protection", "QUINCAILLERIE"]);
  });

  it("only logs a failure of the consumables and lists the sale articles", async () => {
    const consumables = getConsumablesDatabase();
    const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
    await consumables.execute("ALTER TABLE consumable_articles RENAME TO consumable_articles_away");
    try {
      expect((await sheetRows()).map((row) => row[0])).toEqual(["Boulon", "écrou", "Vis"]);
      expect(logged).toHaveBeenCalledWith("Could not load consumable articles for fiche inventaire:", expect.anything());
      expect(await getAllArticleCategories()).toEqual(["Quincaillerie"]);
      expect(logged).toHaveBeenCalledWith("getAllArticleCategories: consumable_articles:", expect.anything());
    } finally {
      await consumables.execute("ALTER TABLE consumable_articles_away RENAME TO consumable_articles");
      logged.mockRestore();
    }
  });
});
