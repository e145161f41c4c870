// @vitest-environment jsdom
import "../../../tests/support/dom";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { join } from "node:path";
import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { startHost, type TestHost } from "../../../tests/support/host";
import { AccessProvider } from "../../access";
import { loadCompanySettings } from "../../data/companySettings";
import { getDatabase } from "../../data/handles";
import { initDatabase } from "../../data/init";
import { holdDatabase } from "../../data/testing/otherProgram";
import { BankAccountsPanel } from "./bank/BankAccountsPanel";
import { SettingsPage } from "./SettingsPage";

// The host answers slowly on a busy machine.

let host: TestHost;
beforeAll(async () => {
  host = await startHost();
  await initDatabase();
});
afterAll(() => host.stop());

const renderPage = () =>
  render(
    <AccessProvider>
      <SettingsPage />
    </AccessProvider>,
  );
const saveButton = () => screen.getByTestId("settings-save") as HTMLButtonElement;
const upsert = (key: string, value: string) =>
  getDatabase().execute(
    "INSERT INTO company_settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
    [key, value],
  );

it("opens a stored 19.0 as a custom rate, shows the fax as the address, and writes both back unchanged", async () => {
  const db = getDatabase();
  for (const [key, value] of [
    ["tva_rate", "19.0"],
    ["email", ""],
    ["fax", "fax@societe.tn"],
  ]) {
    await db.execute("INSERT INTO company_settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value", [key, value]);
  }
  const user = userEvent.setup();
  renderPage();
  const fiscal = within(await screen.findByRole("region", { name: "Paramètres fiscaux" }));
  expect(fiscal.getByRole("button", { name: "Personnalisé" }).getAttribute("aria-pressed")).toBe("true");
  expect(fiscal.getByRole("button", { name: "19%" }).getAttribute("aria-pressed")).toBe("false");
  expect((fiscal.getByLabelText("Taux TVA personnalisé") as HTMLInputElement).value).toBe("19.0");
  expect((screen.getByLabelText("Email") as HTMLInputElement).value).toBe("fax@societe.tn");

  await user.click(saveButton());
  await screen.findByText("Paramètres enregistrés avec succès.");
  expect(await loadCompanySettings()).toMatchObject({ tva_rate: "19.0", email: "", fax: "fax@societe.tn" });
});

it("keeps the full matricule typed as the tax id, and gives the declaration's form beside one it cannot read", async () => {
  const user = userEvent.setup();
  renderPage();
  const field = (await screen.findByLabelText("Identifiant fiscal / Matricule")) as HTMLInputElement;
  expect(field.placeholder).toBe("Ex. : 1234567A");
  const hint =
    "Pour les déclarations de retenue à la source, le matricule fiscal du déclarant doit suivre le format requis : " +
    "7 chiffres + 1 lettre majuscule (ex. 1234567A).";
  await user.clear(field);
  await user.type(field, "1234567/A/M/000");
  expect(screen.queryByText(hint)).toBeNull();
  await user.click(saveButton());
  await screen.findByText("Paramètres enregistrés avec succès.");
  expect((await loadCompanySettings()).tax_id).toBe("1234567/A/M/000");

  await user.clear(field);
  await user.type(field, "MF 1234567A");
  expect(screen.getByText(hint)).toBeTruthy();
  await user.clear(field);
  await user.type(field, "1234567a");
  expect(screen.queryByText(hint)).toBeNull();
});

// Reads another program keeps waiting (the page's counter reads run in a transaction, which the
// other program's write lock holds back) or whose table is away: the reason and "Réessayer" where
// the figures would be, never the figures of an empty file.
describe("a settings read that fails", () => {
  it("the counters, held by another program, tell why and show the documents after Réessayer", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const db = getDatabase();
    const client = await db.execute("INSERT INTO clients (societe, nom) VALUES ('Sté', 'A')", []);
    await db.execute("INSERT INTO invoices (document_number, client_id, date) VALUES ('FC-00042', ?, '2024-01-02')", [
      client.lastInsertId,
    ]);
    await db.execute("UPDATE fc_document_counter SET last_number = 42", []);
    const held = await holdDatabase(join(host.dataDir, "gestion_commercial.db"), ["BEGIN IMMEDIATE"]);
    try {
      renderPage();
      const numbering = await screen.findByRole("region", { name: "Numérotation des documents" });
      const failure = await within(numbering).findByRole("alert", {}, { timeout: 30000 });
      expect(failure.textContent).toContain("est occupée par une autre opération ou un autre programme");
      expect(within(numbering).queryByText(/Aucun|00001/)).toBeNull();
      await held.release();
      await userEvent.setup().click(within(failure).getByRole("button", { name: "Réessayer" }));
      const invoices = within(await within(numbering).findByRole("group", { name: "Facture client" }));
      expect(invoices.getByText("Dernier document créé : 00042")).toBeTruthy();
      expect(invoices.getByText("Prochain numéro actuel : 00043")).toBeTruthy();
    } finally {
      await held.release();
      errors.mockRestore();
    }
  }, 60000);

  it("the warehouses tell why where their names would be and come back after Réessayer", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const db = getDatabase();
    const warehouse = await db.execute("INSERT INTO warehouses (name) VALUES ('Dépôt Sfax')", []);
    await upsert("stock_mode", "advanced");
    await upsert("number_of_warehouses", "1");
    await upsert("default_warehouse_id", String(warehouse.lastInsertId));
    await db.execute("ALTER TABLE warehouses RENAME TO warehouses_away", []);
    let away = true;
    try {
      renderPage();
      const stock = await screen.findByRole("region", { name: "Gestion du Stock" });
      const failure = await within(stock).findByRole("alert", {}, { timeout: 20000 });
      expect(failure.textContent).toContain("La lecture des données a échoué. (SQLite error 1: no such table: warehouses)");
      expect(errors).toHaveBeenCalledWith("Failed to load the warehouses:", expect.anything());
      // Nothing to rename by mistake while the names are unknown.
      expect(within(stock).queryByRole("button", { name: "Ajouter un entrepôt" })).toBeNull();

      await db.execute("ALTER TABLE warehouses_away RENAME TO warehouses", []);
      away = false;
      await userEvent.setup().click(within(failure).getByRole("button", { name: "Réessayer" }));
      expect(((await within(stock).findByLabelText("Nom de l'entrepôt 1")) as HTMLInputElement).value).toBe("Dépôt Sfax");
      expect(within(stock).queryByRole("alert")).toBeNull();
    } finally {
      if (away) await db.execute("ALTER TABLE warehouses_away RENAME TO warehouses", []);
      await db.execute("DELETE FROM warehouses", []);
      await upsert("number_of_warehouses", "0");
      await upsert("stock_mode", "simple");
      await upsert("default_warehouse_id", "");
      errors.mockRestore();
    }
  });

  it("the settings record tells why in place of the page, and the page comes after Réessayer", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const db = getDatabase();
    await upsert("societe", "Sté Jasmin");
    await db.execute("ALTER TABLE company_settings RENAME TO company_settings_away", []);
    let away = true;
    try {
      renderPage();
      const failure = await screen.findByRole("alert", {}, { timeout: 20000 });
      expect(failure.textContent).toContain("La lecture des données a échoué. (SQLite error 1: no such table: company_settings)");
      // Nothing of the defaults to save over the stored identity.
      expect(screen.queryByTestId("settings-save")).toBeNull();
      expect(screen.queryByLabelText("Nom de la société")).toBeNull();

      await db.execute("ALTER TABLE company_settings_away RENAME TO company_settings", []);
      away = false;
      await userEvent.setup().click(within(failure).getByRole("button", { name: "Réessayer" }));
      expect(((await screen.findByLabelText("Nom de la société")) as HTMLInputElement).value).toBe("Sté Jasmin");
      expect(saveButton().disabled).toBe(false);
    } finally {
      if (away) await db.execute("ALTER TABLE company_settings_away RENAME TO company_settings", []);
      errors.mockRestore();
    }
  });
});

it("says the bank accounts are being read until they are, never that there is none", async () => {
  await getDatabase().execute(
    "INSERT INTO bank_accounts (account_name, bank_name, account_number, account_holder, starting_balance, account_type) " +
      "VALUES ('Compte principal', 'BIAT', '08 006 0001', 'Sté Jasmin', 1000, 'associe')",
    [],
  );
  try {
    render(
      <AccessProvider>
        <BankAccountsPanel />
      </AccessProvider>,
    );
    expect(screen.getByText("Chargement…")).toBeTruthy();
    expect(screen.queryByText("Aucun compte enregistré")).toBeNull();
    await screen.findByText("Compte principal");
    expect(screen.queryByText("Chargement…")).toBeNull();
  } finally {
    await getDatabase().execute("DELETE FROM bank_accounts", []);
  }
});
