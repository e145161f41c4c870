// @vitest-environment jsdom
import "../../../../tests/support/dom";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { typeAndPickAtOnce, type BetweenKeys } from "../../../../tests/support/fastKeys";
import { resetCatalogueData } from "../../services/testing/catalogueFixture";
import { addConsumable, addProduct, startStockHost, type StockTestEnv } from "../../services/testing/stockFixture";
import { ArticlePickerDialog, type ArticlePickerDialogProps } from "./ArticlePickerDialog";

let env: StockTestEnv;
beforeAll(async () => {
  env = await startStockHost();
});
afterAll(() => env.host.stop());
beforeEach(async () => {
  await resetCatalogueData(env);
  const stocked = [
    ["Zinc", "Z-1", "Métaux", 0, false],
    ["écrou", "E-1", "Quincaillerie", -2, false],
    ["Pose", "S-1", "Services", 0, true],
    ["Agrafe", null, null, 0.5, false],
  ] as const;
  for (const [name, barcode, category, stock, isService] of stocked) {
    const id = await addProduct(env.db, name, { barcode, category: category ?? undefined, isService });
    await env.db.execute("UPDATE products SET stock = ? WHERE id = ?", [stock, id]);
  }
  const inactive = await addProduct(env.db, "Ancien");
  await env.db.execute("UPDATE products SET is_active = 0 WHERE id = ?", [inactive]);
  const tape = await addConsumable(env.cdb, "Étiquette", { barcode: "C-1" });
  await env.cdb.execute("UPDATE consumable_articles SET stock = 5.5, category = 'Bureau' WHERE id = ?", [tape]);
  const gloves = await addConsumable(env.cdb, "Gants");
  await env.cdb.execute("UPDATE consumable_articles SET stock = 5 WHERE id = ?", [gloves]);
});

function renderPicker(props: Partial<ArticlePickerDialogProps> = {}) {
  const onSelect = vi.fn();
  const onClose = vi.fn();
  render(<ArticlePickerDialog isOpen onSelect={onSelect} onClose={onClose} {...props} />);
  return { onSelect, onClose };
}

const rowNames = () => screen.queryAllByTestId("picker-row").map((row) => row.querySelectorAll("td")[1].textContent);

describe("ArticlePickerDialog", () => {
  it.each([
    ["for sale documents: products and services in French name order", { forSaleDocuments: true }, ["Agrafe", "écrou", "Pose", "Zinc"]],
    ["by default: consumables mixed in by French name order", {}, ["Agrafe", "écrou", "Étiquette", "Gants", "Pose", "Zinc"]],
    ["without services: consumables stay", { excludeServices: true }, ["Agrafe", "écrou", "Étiquette", "Gants", "Zinc"]],
  ])("lists %s", async (_, props, names) => {
    renderPicker(props);
    await waitFor(() => expect(rowNames()).toEqual(names));
    expect(screen.getByText(`${names.length} article(s)`)).toBeTruthy();
  });

  it("filters by substring of name, code or category, and by category, without changing the count", async () => {
    const user = userEvent.setup();
    renderPicker();
    await waitFor(() => expect(rowNames()).toHaveLength(6));
    const search = screen.getByPlaceholderText("Rechercher par code, nom, catégorie...");
    await user.type(search, "QUIN");
    expect(rowNames()).toEqual(["écrou"]);
    await user.clear(search);
    await user.type(search, "É");
    expect(rowNames()).toEqual(["écrou", "Étiquette", "Zinc"]); // Zinc by its category Métaux
    await user.clear(search);
    await user.type(search, "nothing");
    expect(screen.getByText("Aucun article correspondant")).toBeTruthy();
    expect(screen.getByText("6 article(s)")).toBeTruthy();
    await user.clear(search);
    expect(rowNames()).toHaveLength(6);

    const select = screen.getByLabelText("Catégorie") as HTMLSelectElement;
    expect([...select.options].map((o) => o.text)).toEqual([
      "Toutes catégories",
      "Quincaillerie",
      "Bureau",
      "Services",
      "Métaux",
    ]);
    await user.selectOptions(select, "Bureau");
    expect(rowNames()).toEqual(["Étiquette"]);
  });

  it("colours stock figures and shows services with a dash", async () => {
    renderPicker();
    await waitFor(() => expect(rowNames()).toHaveLength(6));
    const tones = screen.getAllByTestId("picker-row").map((row) => {
      const cell = row.querySelectorAll("td")[4];
      return [cell.textContent, cell.querySelector("[data-tone]")?.getAttribute("data-tone") ?? null];
    });
    expect(tones).toEqual([
      ["0.5", "amber"],
      ["-2", "red"],
      ["5.5", "green"],
      ["5", "amber"],
      ["—", null],
      ["0", "red"],
    ]);
  });

  it("hands back the double-clicked article, or the one whose button is used, then closes", async () => {
    const { onSelect, onClose } = renderPicker();
    await waitFor(() => expect(rowNames()).toHaveLength(6));
    const [, nut, tape] = screen.getAllByTestId("picker-row");
    fireEvent.doubleClick(tape);
    expect(onSelect).toHaveBeenCalledWith(expect.objectContaining({ name: "Étiquette", is_consumable: 1, sell_price: null }));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onSelect.mock.invocationCallOrder[0]).toBeLessThan(onClose.mock.invocationCallOrder[0]);

    expect(within(nut).queryByRole("button", { name: "Choisir" })).toBeNull();
    fireEvent.mouseEnter(nut);
    fireEvent.click(within(nut).getByRole("button", { name: "Choisir" }));
    expect(onSelect).toHaveBeenLastCalledWith(expect.objectContaining({ name: "écrou", is_consumable: 0, barcode: "E-1" }));
  });

  it("moves the selection with the arrows from the search field and hands back the selected article on Enter", async () => {
    const user = userEvent.setup();
    const { onSelect, onClose } = renderPicker();
    await waitFor(() => expect(rowNames()).toHaveLength(6));
    await user.click(screen.getByPlaceholderText("Rechercher par code, nom, catégorie..."));
    await user.keyboard("{ArrowDown}{ArrowDown}{ArrowDown}{ArrowUp}");
    const selected = screen.getAllByTestId("picker-row").filter((row) => row.getAttribute("aria-selected") === "true");
    expect(selected.map((row) => row.querySelectorAll("td")[1].textContent)).toEqual(["écrou"]);
    await user.keyboard("{Enter}");
    expect(onSelect).toHaveBeenCalledWith(expect.objectContaining({ name: "écrou", barcode: "E-1" }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each<BetweenKeys>(["microtasks", "nothing"])(
    "chooses the article of the barcode typed at full speed, ArrowDown and Enter following at once (%s between keys)",
    async (between) => {
      // A year of articles beside the fixture's; the one searched for holds the only code with its digits.
      await env.db.execute(
        `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
         INSERT INTO products (barcode, name, category, buy_price, sell_price)
         SELECT printf('619%06d', i), printf('Article réf %04d', i), 'Stock', 1, 2 FROM n`,
        [],
      );
      const { onSelect, onClose } = renderPicker({ forSaleDocuments: true });
      await waitFor(() => expect(screen.getByText("3004 article(s)")).toBeTruthy());

      await typeAndPickAtOnce(screen.getByPlaceholderText("Rechercher par code, nom, catégorie..."), "619002048", between);

      await waitFor(() => expect(rowNames()).toEqual(["Article réf 2048"]));
      expect(onSelect.mock.calls).toEqual([[expect.objectContaining({ name: "Article réf 2048", barcode: "619002048" })]]);
      expect(onClose).toHaveBeenCalledTimes(1);
    },
  );
});
