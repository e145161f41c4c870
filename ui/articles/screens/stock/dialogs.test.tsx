// @vitest-environment jsdom
import "../../../../tests/support/dom";
import { useEffect, type ReactNode } from "react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { AccessProvider, useAccess } from "../../../access";
import { createStockMovementGroup } from "../../services/stockGroups";
import { addStockMovement } from "../../services/stockLedger";
import { resetCatalogueData } from "../../services/testing/catalogueFixture";
import { addConsumable, addProduct, startStockHost, useWarehouses, type StockTestEnv } from "../../services/testing/stockFixture";
import { assertStockInvariants } from "../../services/testing/stockInvariants";
import { StockCorrectionDialog } from "./StockCorrectionDialog";
import { StockEntryDialog } from "./StockEntryDialog";
import { StockExitDialog } from "./StockExitDialog";
import { OrderedStockDialog } from "./OrderedStockDialog";
import { StockMovementHistoryDialog } from "./StockMovementHistoryDialog";

let env: StockTestEnv;
beforeAll(async () => {
  env = await startStockHost();
});
afterAll(() => env.host.stop());
beforeEach(() => resetCatalogueData(env));
afterEach(() => assertStockInvariants());

const movements = () =>
  env.db.select<Record<string, unknown>>(
    "SELECT product_id, type, quantity, source, warehouse_id, group_id FROM stock_movements ORDER BY id",
    [],
  );

async function pick(user: ReturnType<typeof userEvent.setup>, name: string, quantity: string) {
  const search = await screen.findByPlaceholderText("Nom ou code-barres…");
  await user.clear(search);
  await user.type(search, name);
  await user.click(await screen.findByRole("button", { name: new RegExp(`^${name}`) }));
  const field = screen.getByLabelText("Quantité *");
  if (quantity !== "") await user.type(field, quantity);
  await user.click(screen.getByRole("button", { name: "Ajouter" }));
}

describe("StockEntryDialog", () => {
  it("checks quantities, merges an article added twice and books one entry group", async () => {
    await addProduct(env.db, "Vis", { barcode: "VIS-1" });
    await addConsumable(env.cdb, "Colle");
    const onEntryCreated = vi.fn();
    const onOpenChange = vi.fn();
    const user = userEvent.setup();
    render(<StockEntryDialog open onOpenChange={onOpenChange} onEntryCreated={onEntryCreated} />);

    for (const bad of ["0", "-1"]) {
      await pick(user, "Vis", bad);
      expect(screen.getByText("Veuillez entrer une quantité valide.")).toBeTruthy();
      await user.click(screen.getByRole("button", { name: "Changer" }));
    }
    await user.click(await screen.findByRole("button", { name: /^Vis/ }));
    expect((screen.getByRole("button", { name: "Ajouter" }) as HTMLButtonElement).disabled).toBe(true);
    await user.click(screen.getByRole("button", { name: "Changer" }));

    await pick(user, "Vis", "3");
    await pick(user, "Colle", "1");
    await pick(user, "Vis", "2");
    expect(screen.getByText("Articles du mouvement (2)")).toBeTruthy();
    const visQuantity = screen.getByLabelText("Quantité de Vis") as HTMLInputElement;
    expect(visQuantity.value).toBe("5");

    await user.clear(visQuantity);
    await user.type(visQuantity, "0");
    await user.click(screen.getByRole("button", { name: "Ajouter en stock" }));
    expect(screen.getByText("Quantité invalide pour : Vis.")).toBeTruthy();
    expect(await movements()).toEqual([]);

    await user.clear(visQuantity);
    await user.type(visQuantity, "5");
    await user.click(screen.getByRole("button", { name: "Manuel" }));
    expect(screen.queryByLabelText("Entrepôt *")).toBeNull();
    await user.click(screen.getByRole("button", { name: "Ajouter en stock" }));
    await waitFor(() => expect(onEntryCreated).toHaveBeenCalledTimes(1));
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(await movements()).toEqual([
      expect.objectContaining({ type: "IN", quantity: 5, source: "manual", warehouse_id: null }),
    ]);
    expect(await env.cdb.select("SELECT quantity, source FROM consumable_stock_movements", [])).toEqual([
      { quantity: 1, source: "manual" },
    ]);
  });
});

describe("StockExitDialog", () => {
  it("without any consumable shows how to get one and cannot save", async () => {
    await addProduct(env.db, "Vis");
    render(<StockExitDialog open onOpenChange={() => {}} />);
    await screen.findByText(
      "Aucun article consommable. Cochez « Article consommable » sur un article pour activer les sorties.",
    );
    expect((screen.getByRole("button", { name: "Enregistrer la sortie" }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("StockCorrectionDialog", () => {
  it("shows the difference, refuses a zero correction and writes one entry of the difference", async () => {
    const vis = await addProduct(env.db, "Vis");
    await addStockMovement({ product_id: vis, type: "IN", quantity: 9, source: "manual" });
    const onCorrected = vi.fn();
    const user = userEvent.setup();
    render(<StockCorrectionDialog open onOpenChange={() => {}} onCorrected={onCorrected} />);
    await user.click(await screen.findByRole("button", { name: /^Vis/ }));
    await waitFor(() => expect(screen.getByTestId("current-stock").textContent).toBe("9"));
    const counted = screen.getByLabelText("Stock réel");
    const save = screen.getByRole("button", { name: "Corriger" }) as HTMLButtonElement;
    await user.type(counted, "9");
    expect(screen.getByText("Aucune correction nécessaire")).toBeTruthy();
    expect(save.disabled).toBe(true);
    await user.clear(counted);
    await user.type(counted, "7");
    expect(screen.getByText("-2 → Mouvement de sortie sera créé")).toBeTruthy();
    await user.clear(counted);
    await user.type(counted, "12");
    expect(screen.getByText("+3 → Mouvement d'entrée sera créé")).toBeTruthy();
    await user.click(save);
    await waitFor(() => expect(onCorrected).toHaveBeenCalled());
    expect((await movements()).at(-1)).toMatchObject({ type: "IN", quantity: 3, source: "correction", group_id: null });
  });

  it("says why the stock could not be read, never 0, and offers no correction until it is", async () => {
    const vis = await addProduct(env.db, "Vis");
    await addStockMovement({ product_id: vis, type: "IN", quantity: 9, source: "manual" });
    vi.spyOn(console, "error").mockImplementation(() => {});
    await env.db.execute("ALTER TABLE stock_movements RENAME TO stock_movements_away", []);
    let renamed = true;
    try {
      const user = userEvent.setup();
      render(<StockCorrectionDialog open onOpenChange={() => {}} />);
      await user.click(await screen.findByRole("button", { name: /^Vis/ }));
      const failure = await screen.findByRole("alert");
      expect(failure.textContent).toContain("La lecture des données a échoué. (SQLite error 1: no such table: stock_movements)");
      expect(screen.queryByTestId("current-stock")).toBeNull();
      await user.type(screen.getByLabelText("Stock réel"), "12");
      expect(screen.queryByText(/Mouvement d'entrée sera créé/)).toBeNull();
      expect((screen.getByRole("button", { name: "Corriger" }) as HTMLButtonElement).disabled).toBe(true);

      await env.db.execute("ALTER TABLE stock_movements_away RENAME TO stock_movements", []);
      renamed = false;
      await user.click(within(failure).getByRole("button", { name: "Réessayer" }));
      await waitFor(() => expect(screen.getByTestId("current-stock").textContent).toBe("9"));
      expect(screen.getByText("+3 → Mouvement d'entrée sera créé")).toBeTruthy();
    } finally {
      if (renamed) await env.db.execute("ALTER TABLE stock_movements_away RENAME TO stock_movements", []);
      vi.restoreAllMocks();
    }
  });

  it("in the advanced mode reads the stock of the chosen warehouse", async () => {
    const [, w2] = await useWarehouses(env.db, 2);
    const vis = await addProduct(env.db, "Vis");
    await addStockMovement({ product_id: vis, type: "IN", quantity: 6, source: "manual" });
    await addStockMovement({ product_id: vis, type: "IN", quantity: 4, source: "manual", warehouse_id: w2 });
    const user = userEvent.setup();
    render(<StockCorrectionDialog open onOpenChange={() => {}} />);
    await user.click(await screen.findByRole("button", { name: /^Vis/ }));
    await waitFor(() => expect(screen.getByTestId("current-stock").textContent).toBe("0"));
    await user.selectOptions(screen.getByLabelText("Entrepôt"), String(w2));
    await waitFor(() => expect(screen.getByTestId("current-stock").textContent).toBe("4"));
  });
});

function Granted({ children, granted }: { children: ReactNode; granted: boolean }) {
  const { grantAccess } = useAccess();
  useEffect(() => {
    if (granted) grantAccess();
  }, [granted, grantAccess]);
  return <>{children}</>;
}

async function seedHistory() {
  const vis = await addProduct(env.db, "Vis");
  const clou = await addProduct(env.db, "Clou");
  const colle = await addConsumable(env.cdb, "Colle");
  await createStockMovementGroup({
    type: "IN",
    source: "achat",
    created_at: "2024-03-01T09:00:00",
    lines: [
      { product_id: vis, is_consumable: false, quantity: 2 },
      { product_id: clou, is_consumable: false, quantity: 3 },
      { product_id: colle, is_consumable: true, quantity: 4 },
    ],
  });
  await addStockMovement({ product_id: vis, type: "OUT", quantity: 1, source: "correction", created_at: "2024-03-02T09:00:00" });
  await addStockMovement({ product_id: clou, type: "IN", quantity: 5, source: "manual", created_at: "2024-03-03T09:00:00" });
}

describe("StockMovementHistoryDialog", () => {
  const renderHistory = (granted: boolean) =>
    render(
      <AccessProvider>
        <Granted granted={granted}>
          <StockMovementHistoryDialog open onOpenChange={() => {}} />
        </Granted>
      </AccessProvider>,
    );
  const rows = () => screen.getAllByTestId("movement-row");
  const cells = (row: HTMLElement) => [...row.querySelectorAll("td")].map((td) => td.textContent);

  it("folds a group into one row and offers changes only with access, and only for hand-typed movements", async () => {
    await seedHistory();
    renderHistory(false);
    await screen.findByText("3 mouvement(s) trouvé(s)");
    expect(screen.getAllByRole("columnheader").map((h) => h.textContent)).toEqual([
      "Date", "Article", "Type", "Quantité", "Source", "Note", "Actions",
    ]);
    const [manual, correction, group] = rows();
    expect(cells(manual).slice(1)).toEqual(["Clou", "Entrée", "5", "Manuel", "—", "—"]);
    expect(cells(correction).slice(1)).toEqual(["Vis", "Sortie", "1", "Correction", "—", "—"]);
    expect(cells(group).slice(1)).toEqual(["ENT-00001", "Entrée", "9", "Achat", "—", ""]);
    expect(group.querySelectorAll("td")[3].getAttribute("title")).toBe("3 articles");
    expect(screen.queryByRole("button", { name: "Modifier" })).toBeNull();
  });

  it("with access lets a hand-typed movement be changed, checking the new quantity", async () => {
    await seedHistory();
    const user = userEvent.setup();
    renderHistory(true);
    await screen.findByText("3 mouvement(s) trouvé(s)");
    const [manual, correction, group] = rows();
    expect(within(correction).queryByRole("button", { name: "Modifier" })).toBeNull();
    expect(within(group).getByRole("button", { name: "Supprimer" })).toBeTruthy();

    await user.click(within(manual).getByRole("button", { name: "Modifier" }));
    const field = await screen.findByLabelText(/Nouvelle quantité/);
    await user.clear(field);
    await user.type(field, "0");
    await user.click(screen.getByRole("button", { name: "Enregistrer" }));
    expect(await screen.findByText("La quantité doit être supérieure à 0.")).toBeTruthy();
    await user.clear(field);
    await user.type(field, "8{Enter}");
    await waitFor(() => expect(cells(rows()[0])[3]).toBe("8"));
    expect((await movements()).at(-1)).toMatchObject({ quantity: 8, source: "manual" });
  });
});

// Both dialogs read their rows once the filters have not changed for a moment. That wait counts
// toward the moment after which a list says it loads: from the change on, the earlier rows and
// count are never shown as current past it, though the read has only just started. Only the
// dialogs' clock is faked, and only while the change is timed; the reads run on the real host.
describe("the stock dialogs whose filters wait before they are read", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  // One open order of a bolt: the article filter "Vis" leaves none.
  async function seedOrder() {
    const bolt = await addProduct(env.db, "Boulon");
    const client = await env.db.execute("INSERT INTO clients (societe, nom) VALUES ('Alpha', 'Ali')", []);
    const order = await env.db.execute("INSERT INTO sales_orders (document_number, client_id, date, status) VALUES ('BC-00001', ?, '2024-03-01', 'confirmed')", [
      client.lastInsertId,
    ]);
    await env.db.execute("INSERT INTO sales_order_items (sales_order_id, product_id, quantity, unit_price, total) VALUES (?, ?, 4, 1, 4)", [order.lastInsertId, bolt]);
  }
  it.each<{ name: string; seed?: () => Promise<void>; dialog: ReactNode; field: string; value: string; before: string; after: string }>([
    {
      name: "the movement history",
      seed: seedHistory,
      dialog: (
        <AccessProvider>
          <StockMovementHistoryDialog open onOpenChange={() => {}} />
        </AccessProvider>
      ),
      field: "Type",
      value: "IN",
      before: "3 mouvement(s) trouvé(s)",
      after: "2 mouvement(s) trouvé(s)",
    },
    {
      name: "the ordered stock",
      seed: seedOrder,
      dialog: <OrderedStockDialog open onOpenChange={() => {}} />,
      field: "Article",
      value: "Vis",
      before: "1 ligne(s) — BC confirmés uniquement",
      after: "0 ligne(s) — BC confirmés uniquement",
    },
  ])("$name says it loads as it opens and from a moment after a filter changes, until the rows come", async ({ seed, dialog, field, value, before, after }) => {
    await seed?.();
    render(dialog);
    const body = () => screen.getByRole("dialog").querySelector("tbody")!;
    // Opening: it loads, never empty.
    expect(body().textContent).toBe("Chargement…");
    await screen.findByText(before);

    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    fireEvent.change(screen.getByLabelText(field), { target: { value } });
    await act(() => vi.advanceTimersByTime(299));
    expect(body().getAttribute("aria-busy")).toBeNull();
    expect(screen.queryByText("Chargement…")).toBeNull();
    expect(screen.queryByText(before)).not.toBeNull();

    // The wait is over and the read starts: the list says it loads, and states no count. The read
    // waits on the handle meanwhile, so that a quick answer cannot be drawn before the check.
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const held = env.db.transaction(() => gate);
    await act(() => vi.advanceTimersByTime(1));
    expect(body().getAttribute("aria-busy")).toBe("true");
    expect(body().textContent).toBe("Chargement…");
    expect(screen.queryByText(before)).toBeNull();

    release();
    await held;
    vi.useRealTimers();
    await screen.findByText(after);
    expect(body().getAttribute("aria-busy")).toBeNull();
    expect(screen.queryByText("Chargement…")).toBeNull();
  });
});
