// @vitest-environment jsdom
import "../../../tests/support/dom";
import { afterAll, beforeAll, expect, it, vi } from "vitest";
import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { startHost, type TestHost } from "../../../tests/support/host";
import { AccessProvider } from "../../access";
import { loadCompanySettings } from "../../data/companySettings";
import { getDatabase } from "../../data/handles";
import { initDatabase } from "../../data/init";
import { LOAD_FAILED, SettingsPage } from "./SettingsPage";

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

it("offers no save after the settings failed to load", async () => {
  const errors = vi.spyOn(console, "error").mockImplementation(() => {});
  const db = getDatabase();
  await db.execute("ALTER TABLE company_settings RENAME TO company_settings_hidden", []);
  try {
    renderPage();
    await screen.findByText(LOAD_FAILED);
    expect(saveButton().disabled).toBe(true);
    expect(errors).toHaveBeenCalledWith("Failed to load company settings:", expect.anything());
    await screen.findByText("Aucun compte enregistré"); // the other loads have ended
  } finally {
    await db.execute("ALTER TABLE company_settings_hidden RENAME TO company_settings", []);
    errors.mockRestore();
  }
});
