// @vitest-environment jsdom
import "../../../../tests/support/dom";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { startHost, type TestHost } from "../../../../tests/support/host";
import { getConsumablesDatabase, getDatabase } from "../../../data/handles";
import { initDatabase } from "../../../data/init";
import { addDatedInvoice } from "../../services/testing/reportFixture";
import { ReportsPage } from "./ReportsPage";

// The host answers slowly on a busy machine.

let host: TestHost;
let folder: string;
let script: string;
let clientId: number;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "velmora-etats-"));
  script = join(folder, "dialogs.json");
  host = await startHost({ env: { VELMORA_DIALOG_SCRIPT: script } });
  await initDatabase();
  const db = getDatabase();
  clientId = (await db.execute("INSERT INTO clients (societe, nom) VALUES ('Sté Jasmin', 'Karim')")).lastInsertId;
  await addDatedInvoice(clientId, 119, "2024-03-05");
  await addDatedInvoice(clientId, 238, "2024-04-10");
  await db.execute(
    `INSERT INTO employees (first_name, last_name, cin, hire_date, is_active) VALUES
       ('Sami', 'Aloui', '01', '2024-01-01', 1), ('', '', '02', '2024-01-01', 1), ('Ines', 'Ben Ali', '03', '2024-01-01', 0)`,
  );
  await db.execute("INSERT INTO products (name, buy_price, sell_price, category) VALUES ('Rame', 1, 2, 'Papier'), ('Pince', 1, 2, 'Outils')");
  await getConsumablesDatabase().execute("INSERT INTO consumable_articles (name, category, buy_price) VALUES ('Ramette', 'PAPIER', 1)");
}, 30000);
afterAll(async () => {
  await host?.stop();
  rmSync(folder, { recursive: true, force: true });
});

const kindBox = (title: string) => screen.getByRole("radio", { name: title });
const displayButton = () => screen.getByRole("button", { name: "Afficher" }) as HTMLButtonElement;
const exportButton = () => screen.getByRole("button", { name: "Exporter Excel" }) as HTMLButtonElement;
const resultCard = (title: string) => screen.findByRole("region", { name: title });
const cellTexts = (row: HTMLElement) => within(row).getAllByRole("cell").map((cell) => cell.textContent);

describe("ReportsPage", () => {
  it("shows a report, keeps it under its own title while another kind is chosen, and blanks empty client-sheet cells", async () => {
    const user = userEvent.setup();
    render(<ReportsPage />);
    expect((kindBox("Liste des factures payées") as HTMLInputElement).checked).toBe(true);
    expect(screen.getAllByRole("radio").filter((box) => (box as HTMLInputElement).name === "etat-list-type")).toHaveLength(15);
    expect(screen.queryByRole("table")).toBeNull();
    expect(exportButton().disabled).toBe(true);

    await user.click(kindBox("Liste des factures"));
    await user.click(displayButton());
    const invoices = await resultCard("Liste des factures");
    expect(within(invoices).getByText("2 lignes")).toBeTruthy();
    expect(within(invoices).getByRole("row", { name: /FC-\d+.*05\/03\/2024/ })).toBeTruthy();
    await waitFor(() => expect(exportButton().disabled).toBe(false));

    // Another kind: the old table stays under its title, export waits for the next display.
    await user.click(kindBox("Liste des bons de livraison"));
    expect(await resultCard("Liste des factures")).toBeTruthy();
    expect(exportButton().disabled).toBe(true);

    // No row: the count, the line across the table, and still no export.
    await user.click(kindBox("Liste des bons de commande"));
    await user.click(displayButton());
    const orders = await resultCard("Liste des bons de commande");
    expect(within(orders).getByText("0 ligne")).toBeTruthy();
    expect(within(orders).getByText("Aucun enregistrement pour ces critères")).toBeTruthy();
    expect(exportButton().disabled).toBe(true);

    // The client sheet needs a client; its empty credit cells stay blank.
    await user.click(kindBox("Fiche client"));
    expect(displayButton().disabled).toBe(true);
    const client = screen.getByLabelText("Client");
    await waitFor(() => expect(within(client).getByRole("option", { name: "Sté Jasmin" })).toBeTruthy());
    await user.selectOptions(client, String(clientId));
    await user.click(displayButton());
    const sheet = await resultCard("Fiche client");
    expect(within(sheet).getByText("2 lignes")).toBeTruthy();
    const [, first] = within(sheet).getAllByRole("row");
    expect(cellTexts(first)).toEqual(["05/03/2024", expect.stringContaining("Facture"), "119.000 TND", ""]);
  });

  it("offers employees and categories by kind, and unticks categories the new article type lacks", async () => {
    const user = userEvent.setup();
    render(<ReportsPage />);
    await user.click(kindBox("Fiche de paie"));
    const employees = screen.getByRole("group", { name: "Liste des employés" });
    await within(employees).findByRole("checkbox", { name: "Sami Aloui" });
    const names = within(employees)
      .getAllByRole("checkbox")
      .map((box) => box.closest("label")!.textContent);
    expect(names).toEqual(["Employé #2", "Sami Aloui", "Ines Ben Ali (inactif)"]);
    await user.click(within(employees).getByRole("button", { name: "Tout sélectionner" }));
    expect(within(employees).getByText("(3 sélectionnés)")).toBeTruthy();

    await user.click(kindBox("Fiche Inventaire"));
    expect(screen.queryByLabelText("Date début")).toBeNull();
    expect(screen.queryByLabelText("Entrepôt")).toBeNull();
    const categories = screen.getByRole("group", { name: "Catégories d'articles" });
    await user.click(await within(categories).findByRole("checkbox", { name: "Papier" }));
    await user.click(within(categories).getByRole("checkbox", { name: "Outils" }));
    expect(within(categories).getByText("(2 sélectionnées)")).toBeTruthy();
    await user.click(screen.getByRole("radio", { name: "Articles consommables" }));
    await within(categories).findByRole("checkbox", { name: "PAPIER" });
    await waitFor(() => expect(within(categories).getByText("(1 sélectionnée)")).toBeTruthy());
    expect((within(categories).getByRole("checkbox", { name: "PAPIER" }) as HTMLInputElement).checked).toBe(false);
    // The kept tick is "Papier" as ticked: back under every article type it shows ticked again.
    await user.click(screen.getByRole("radio", { name: "Tous (Vente & Consommables)" }));
    await waitFor(() => expect((within(categories).getByRole("checkbox", { name: "Papier" }) as HTMLInputElement).checked).toBe(true));
    expect((within(categories).getByRole("checkbox", { name: "Outils" }) as HTMLInputElement).checked).toBe(false);
  });

  it("shows a failed display's message and drops the table; a failed export keeps it", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const user = userEvent.setup();
    render(<ReportsPage />);
    await user.click(kindBox("Liste des factures"));
    await user.click(displayButton());
    await resultCard("Liste des factures");

    // A folder that does not exist: the host refuses the write.
    writeFileSync(script, JSON.stringify([{ dialog: "save", answer: join(folder, "absent", "etat.xlsx") }]));
    await waitFor(() => expect(exportButton().disabled).toBe(false));
    await user.click(exportButton());
    expect((await screen.findByRole("alert")).textContent).not.toBe("");
    expect(screen.getByRole("region", { name: "Liste des factures" })).toBeTruthy();

    await getDatabase().execute("ALTER TABLE invoices RENAME TO invoices_away");
    try {
      await user.click(displayButton());
      await waitFor(() => expect(screen.getByRole("alert").textContent).toContain("no such table: invoices"));
      expect(screen.queryByRole("region", { name: "Liste des factures" })).toBeNull();
    } finally {
      await getDatabase().execute("ALTER TABLE invoices_away RENAME TO invoices");
      errors.mockRestore();
    }
  });
});
