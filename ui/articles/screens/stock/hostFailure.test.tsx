// @vitest-environment jsdom
// A stock dialog whose save meets a failure of the host's (a full disk) tells the host's own text.
import "../../../../tests/support/dom";
import { join } from "node:path";
import { afterAll, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { TestHost } from "../../../../tests/support/host";
import { freshStart, newHome, removeHome } from "../../../data/testing/dataLayer";
import { fillDisk, smallDiskWrapper } from "../../../data/testing/fullDisk";

const home = newHome();
let host: TestHost | undefined;
afterAll(async () => {
  await host?.stop();
  removeHome(home);
});

it("shows the host's text of a full disk when an entry cannot be saved", async () => {
  const data = join(home, ".local", "share", "data.velmora");
  const layer = await freshStart(home, { wrapper: smallDiskWrapper(data) });
  host = layer.host;
  const db = await layer.initDatabase();
  const { addProduct } = await import("../../services/testing/stockFixture");
  await addProduct(db, "Vis", { barcode: "VIS-1" });
  await fillDisk(db);
  const { StockEntryDialog } = await import("./StockEntryDialog");
  const errors = vi.spyOn(console, "error").mockImplementation(() => {});
  const user = userEvent.setup();
  render(<StockEntryDialog open onOpenChange={() => {}} />);
  await user.type(await screen.findByPlaceholderText("Nom ou code-barres…"), "Vis");
  await user.click(await screen.findByRole("button", { name: /^Vis/ }));
  await user.type(screen.getByLabelText("Quantité *"), "3");
  await user.click(screen.getByRole("button", { name: "Ajouter" }));
  await user.click(screen.getByRole("button", { name: "Ajouter en stock" }));
  await screen.findByText(
    `Le disque est plein : l'enregistrement dans « ${join(data, "gestion_commercial.db")} » n'a pas pu se faire. ` +
      "Libérez de la place sur le disque, puis recommencez. (SQLite error 13: database or disk is full)",
  );
  expect(screen.queryByText("Erreur lors de l'entrée en stock.")).toBeNull();
  expect(await db.select("SELECT id FROM stock_movements")).toEqual([]);
  errors.mockRestore();
}, 60000);
