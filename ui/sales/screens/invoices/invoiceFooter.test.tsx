// @vitest-environment jsdom
// The invoices page as another program's amounts leave it (stored beyond three decimals): each
// row's rest is its shown total less its shown paid amount, and the footer is the sum of the rows.
import "../../../../tests/support/dom";
import { afterAll, expect, it, vi } from "vitest";
import { render, screen, within } from "@testing-library/react";
import type { TestHost } from "../../../../tests/support/host";
import { freshStart, newHome, removeHome } from "../../../data/testing/dataLayer";

const home = newHome();
let host: TestHost | undefined;
afterAll(async () => {
  await host?.stop();
  removeHome(home);
});

// [total, paid]: 1.0045 is shown 1.004, so 0.001 paid leaves 1.003; 1189.9995 paid is shown 1189.999.
const INVOICED: [number, number][] = [
  [1.0045, 0.001],
  [1190, 1189.9995],
  [1189.9995, 1189.999],
  [12.3455, 0],
  [1234567.8915, 0.5],
];

// "1.004 TND" → 1004.
const millimesOf = (text: string | null) => Math.round(Number.parseFloat(text ?? "") * 1000);

it("shows each row's rest as its total less its paid amount, and sums the rows in the footer", async () => {
  const layer = await freshStart(home);
  host = layer.host;
  await layer.initDatabase();
  await layer.main.execute("INSERT INTO clients (id, societe, nom) VALUES (1, 'Sté Jasmin', '')");
  for (const [index, [total, paid]] of INVOICED.entries()) {
    const { lastInsertId } = await layer.main.execute(
      "INSERT INTO invoices (document_number, client_id, date, total_amount) VALUES (?, 1, '2025-03-10', ?)",
      [`FC-0000${index + 1}`, total],
    );
    if (paid > 0) {
      await layer.main.execute("INSERT INTO reglements (client_id, invoice_id, amount, date, payment_method) VALUES (1, ?, ?, '2025-03-10', 'cash')", [
        lastInsertId,
        paid,
      ]);
    }
  }
  const { AccessProvider } = await import("../../../access");
  const { InvoicesPage } = await import("./InvoicesPage");
  render(
    <AccessProvider>
      <InvoicesPage />
    </AccessProvider>,
  );
  const footer = await screen.findByTestId("invoices-footer", {}, { timeout: 20000 });
  const table = screen.getByRole("table");
  await vi.waitFor(() => expect(within(table).getAllByRole("row")).toHaveLength(INVOICED.length + 1));

  // Total TTC, Payé and Reste of each row, in millimes.
  const rows = within(table)
    .getAllByRole("row")
    .slice(1)
    .map((row) => within(row).getAllByRole("cell").slice(4, 7).map((cell) => millimesOf(cell.textContent)));
  expect(rows.filter(([total, paid, rest]) => total - paid !== rest)).toEqual([]);
  const sums = [0, 1, 2].map((column) => rows.reduce((sum, row) => sum + row[column], 0));
  const shown = ["Total:", "Payé:", "Reste:"].map((label) => millimesOf(within(footer).getByText(new RegExp(`^${label}`)).textContent!.slice(label.length)));
  expect(shown).toEqual(sums);
}, 60000);
