// @vitest-environment jsdom
// The invoices of a damaged file, after the user chose to go on with it: the list says why it
// cannot be read, in the host's words, and reads again on "Réessayer"; it never reads as empty.
import "../../../../tests/support/dom";
import { join } from "node:path";
import { afterAll, expect, it, vi } from "vitest";
import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { readOutside } from "../../../../tests/support/sqliteOutside";
import type { TestHost } from "../../../../tests/support/host";
import { damageTablePage } from "../../../data/testing/damage";
import { freshStart, newHome, removeHome } from "../../../data/testing/dataLayer";

const home = newHome();
let host: TestHost | undefined;
afterAll(async () => {
  await host?.stop();
  removeHome(home);
});

it("shows the host's text of a damaged file where the invoices would be, and reads again", async () => {
  const first = await freshStart(home);
  await first.initDatabase();
  await first.host.stop();
  const main = join(first.host.dataDir, "gestion_commercial.db");
  readOutside(main, "INSERT INTO clients (id, societe, nom) VALUES (1, 'Sté Jasmin', '')");
  // A statement that begins with WITH commits by itself in Python's SQLite module.
  readOutside(
    main,
    `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
     INSERT INTO invoices (document_number, client_id, date, subtotal, tva_amount, timbre_fiscal, total_amount)
     SELECT printf('FC-%05d', i), 1, '2025-03-10', 10, 1.9, 1, 12.9 FROM n`,
  );
  damageTablePage(main, "invoices");

  const layer = await freshStart(home);
  host = layer.host;
  // The user chose "Continuer malgré tout".
  await layer.initDatabase({ onDamage: async () => {} });
  const { AccessProvider } = await import("../../../access");
  const { InvoicesPage } = await import("./InvoicesPage");
  const errors = vi.spyOn(console, "error").mockImplementation(() => {});
  render(
    <AccessProvider>
      <InvoicesPage />
    </AccessProvider>,
  );
  const failure = await screen.findByRole("alert", {}, { timeout: 20000 });
  expect(failure.textContent).toContain(
    `Le fichier « ${main} » est endommagé : une partie de son contenu ne peut plus être lue correctement. ` +
      "Remplacez-le par sa dernière sauvegarde complète. (SQLite error 11",
  );
  expect(screen.queryByText("Aucune facture trouvée")).toBeNull();
  expect(screen.queryByTestId("invoices-footer")).toBeNull();
  const reads = () => errors.mock.calls.filter(([line]) => line === "Failed to load invoices:").length;
  expect(reads()).toBe(1);

  await userEvent.setup().click(within(failure).getByRole("button", { name: "Réessayer" }));
  await vi.waitFor(() => expect(reads()).toBe(2));
  expect((await screen.findByRole("alert")).textContent).toContain("est endommagé");
  expect(screen.queryByText("Aucune facture trouvée")).toBeNull();
}, 60000);
