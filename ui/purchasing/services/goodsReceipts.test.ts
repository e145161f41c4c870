import { describe, expect, it } from "vitest";
import { listedRows } from "../../data/testing/listedRows";
import {
  addConsumable,
  addProduct,
  injectFailure,
  setSetting,
  stockOf,
  useWarehouses,
  type StockTestEnv,
} from "../../articles/services/testing/stockFixture";
import {
  createGoodsReceipt,
  deleteGoodsReceipt,
  getGoodsReceiptForEdit,
  listGoodsReceipts,
  listGoodsReceiptsOfSupplier,
  updateGoodsReceipt,
} from "./goodsReceipts";
import type { SupplierDocumentLine } from "./supplierDocumentLines";
import { addSupplier, documentInput, invoiceLine, purchasingSnapshot, hookPurchasingHost } from "./testing/purchasingFixture";

let env: StockTestEnv;
hookPurchasingHost((started) => (env = started));

interface Ctx {
  supplier: number;
  product: number;
  consumable: number;
  service: number;
}

async function articles(): Promise<Ctx> {
  return {
    supplier: await addSupplier(env),
    product: await addProduct(env.db, "Vis", { id: 5 }),
    consumable: await addConsumable(env.cdb, "Colle", { id: 9 }),
    service: await addProduct(env.db, "Pose", { id: 6, isService: true }),
  };
}

const create = (ctx: Ctx, lines: SupplierDocumentLine[], extra = {}) => createGoodsReceipt(documentInput(ctx.supplier, lines, extra));
const update = (ctx: Ctx, id: number, lines: SupplierDocumentLine[], extra = {}) =>
  updateGoodsReceipt(id, documentInput(ctx.supplier, lines, extra));

const receipt = async (id: number) =>
  (
    await env.db.select<{ stock_movement_group_id: number | null; invoice_status: string }>(
      "SELECT stock_movement_group_id, invoice_status FROM goods_receipts WHERE id = ?",
      [id],
    )
  )[0];
const groups = () =>
  env.db.select<{ id: number; doc_number: number; notes: string; created_at: string; goods_receipt_id: number; source: string }>(
    "SELECT id, doc_number, notes, created_at, goods_receipt_id, source FROM stock_movement_groups ORDER BY id",
    [],
  );
const mainMovements = () =>
  env.db.select<{ product_id: number; quantity: number; warehouse_id: number | null }>(
    "SELECT product_id, quantity, warehouse_id FROM stock_movements ORDER BY id",
    [],
  );

describe("goods receipt stock entry", () => {
  it.each<[string, (ctx: Ctx) => Promise<void>]>([
    [
      "free lines only book nothing; adding a catalogue line books one entry and links it both ways",
      async (ctx) => {
        const id = await create(ctx, [invoiceLine(-1, 2)]);
        expect(await groups()).toEqual([]);
        expect((await receipt(id)).stock_movement_group_id).toBeNull();
        await update(ctx, id, [invoiceLine(-1, 2), invoiceLine(ctx.product, 3)]);
        const [group] = await groups();
        expect(group).toMatchObject({ source: "bon_reception", goods_receipt_id: id, notes: "Bon de réception BR-001" });
        expect((await receipt(id)).stock_movement_group_id).toBe(group.id);
        expect(await stockOf(env.db, "products", ctx.product)).toBe(3);
      },
    ],
    ...(["free", "service", "zero"] as const).map(
      (kind): [string, (ctx: Ctx) => Promise<void>] => [
        `edited down to ${kind} lines: entry gone, stock corrected, link cleared`,
        async (ctx) => {
          const id = await create(ctx, [invoiceLine(ctx.product, 2), invoiceLine(ctx.consumable, 4)]);
          const left = { free: invoiceLine(-1, 1), service: invoiceLine(ctx.service, 2), zero: invoiceLine(ctx.product, 0) }[kind];
          await update(ctx, id, [left]);
          expect(await groups()).toEqual([]);
          expect((await receipt(id)).stock_movement_group_id).toBeNull();
          expect([await stockOf(env.db, "products", ctx.product), await stockOf(env.cdb, "consumable_articles", ctx.consumable)]).toEqual([0, 0]);
        },
      ],
    ),
    [
      "an edit keeps the ENT number and time of day; date and notes follow",
      async (ctx) => {
        const id = await create(ctx, [invoiceLine(ctx.product, 2)]);
        const [before] = await groups();
        await update(ctx, id, [invoiceLine(ctx.product, 5)], { document_number: " BR-002 ", date: "2024-06-01" });
        const [after] = await groups();
        expect(after).toMatchObject({ id: before.id, doc_number: before.doc_number, notes: "Bon de réception BR-002" });
        expect(after.created_at.slice(10)).toBe(before.created_at.slice(10));
        expect(after.created_at.slice(0, 10)).not.toBe(before.created_at.slice(0, 10));
        expect(await stockOf(env.db, "products", ctx.product)).toBe(5);
      },
    ],
    [
      "a changed default warehouse leaves an older entry where it was booked",
      async (ctx) => {
        const [first, second] = await useWarehouses(env.db, 2);
        await setSetting(env.db, "stock_mode", "advanced");
        await setSetting(env.db, "default_warehouse_id", String(first));
        const id = await create(ctx, [invoiceLine(ctx.product, 2)]);
        await setSetting(env.db, "default_warehouse_id", String(second));
        await update(ctx, id, [invoiceLine(ctx.product, 3)]);
        expect(await mainMovements()).toEqual([{ product_id: ctx.product, quantity: 3, warehouse_id: first }]);
      },
    ],
    [
      "two lines of one article enter as one movement; a consumable's id raises the consumable",
      async (ctx) => {
        await create(ctx, [invoiceLine(ctx.product, 2), invoiceLine(ctx.consumable, 1), invoiceLine(ctx.product, 3)]);
        expect(await mainMovements()).toEqual([{ product_id: ctx.product, quantity: 5, warehouse_id: null }]);
        expect(await stockOf(env.cdb, "consumable_articles", ctx.consumable)).toBe(1);
        expect(await stockOf(env.db, "products", ctx.product)).toBe(5);
      },
    ],
    [
      "a deleted article refuses creation with the stock message and leaves no receipt",
      async (ctx) => {
        const before = await purchasingSnapshot(env);
        await expect(create(ctx, [invoiceLine(ctx.product, 1), invoiceLine(77, 2)])).rejects.toThrow("Article #77 introuvable.");
        expect(await purchasingSnapshot(env)).toEqual(before);
      },
    ],
    [
      "a transformed receipt is refused for update, delete and edit, its stock untouched",
      async (ctx) => {
        const id = await create(ctx, [invoiceLine(ctx.product, 2)]);
        await env.db.execute("UPDATE goods_receipts SET invoice_status = 'transforme' WHERE id = ?", [id]);
        const before = await purchasingSnapshot(env);
        const editRefused = "Modification interdite : ce bon de réception a déjà été transformé en facture fournisseur.";
        await expect(update(ctx, id, [invoiceLine(ctx.product, 9)])).rejects.toThrow(editRefused);
        await expect(getGoodsReceiptForEdit(id)).rejects.toThrow(editRefused);
        await expect(deleteGoodsReceipt(id)).rejects.toThrow(
          "Suppression interdite : ce bon de réception a déjà été transformé en facture fournisseur.",
        );
        expect(await purchasingSnapshot(env)).toEqual(before);
      },
    ],
    [
      "a receipt whose group row is gone can be deleted, nothing reversed",
      async (ctx) => {
        const id = await create(ctx, [invoiceLine(-1, 1)]);
        await env.db.execute("UPDATE goods_receipts SET stock_movement_group_id = 999 WHERE id = ?", [id]);
        await deleteGoodsReceipt(id);
        expect(await listedRows(listGoodsReceipts({ search: "", status: "", dateFrom: "", dateTo: "" }))).toEqual([]);
      },
    ],
    [
      "deleting a receipt removes its entry and corrects both stocks",
      async (ctx) => {
        const id = await create(ctx, [invoiceLine(ctx.product, 2), invoiceLine(ctx.consumable, 4)]);
        await deleteGoodsReceipt(id);
        expect(await groups()).toEqual([]);
        expect([await stockOf(env.db, "products", ctx.product), await stockOf(env.cdb, "consumable_articles", ctx.consumable)]).toEqual([0, 0]);
        await expect(deleteGoodsReceipt(id)).rejects.toThrow("Bon de réception introuvable.");
      },
    ],
  ])("%s", async (_label, scenario) => {
    await scenario(await articles());
  });
});

describe("goods receipt reading", () => {
  it("lists with supplier and invoice names, reads odd statuses as not transformed, and loads for edit", async () => {
    const ctx = await articles();
    const other = await addSupplier(env, "Autre");
    const first = await create(ctx, [invoiceLine(ctx.product, 2), invoiceLine(-1, 1)], { notes: "urgent", date: "2024-05-01" });
    const second = await createGoodsReceipt(documentInput(other, [invoiceLine(-1, 1)], { document_number: "BR-9" }));
    const invoice = await env.db.execute("INSERT INTO supplier_invoices (document_number, fournisseur_id, date) VALUES ('FAC-7', ?, '2024-05-02')", [
      other,
    ]);
    await env.db.execute("UPDATE goods_receipts SET invoice_status = 'transforme', supplier_invoice_id = ? WHERE id = ?", [
      invoice.lastInsertId,
      second,
    ]);
    await env.db.execute("UPDATE goods_receipts SET invoice_status = '' WHERE id = ?", [first]);
    const rows = await listedRows(listGoodsReceipts({ search: "", status: "", dateFrom: "", dateTo: "" }));
    expect(rows.map((row) => [row.id, row.fournisseur_name, row.invoice_status, row.supplier_invoice_number])).toEqual([
      [second, "Autre", "transforme", "FAC-7"],
      [first, "Fournisseur A", "non_transforme", null],
    ]);
    expect((await listGoodsReceiptsOfSupplier(ctx.supplier)).map((row) => row.id)).toEqual([first]);
    const loaded = await getGoodsReceiptForEdit(first);
    expect(loaded).toMatchObject({ date: "2024-05-01", notes: "urgent", invoice_status: "non_transforme" });
    expect(loaded.items.map((line) => [line.product_name, line.tva_amount])).toEqual([
      ["Vis", 3.8],
      ["Transport", 1.9],
    ]);
  });

  it.each([
    ["no line", { lines: [], document_number: "" }, "Ajoutez au moins une ligne article."],
    ["blank reference", { document_number: "  " }, "La référence du bon de réception est obligatoire."],
  ])("refuses %s before writing", async (_label, patch, message) => {
    const ctx = await articles();
    const before = await purchasingSnapshot(env);
    await expect(createGoodsReceipt({ ...documentInput(ctx.supplier, [invoiceLine(-1, 1)]), ...patch })).rejects.toThrow(message);
    expect(await purchasingSnapshot(env)).toEqual(before);
  });
});

describe("a failing write of a goods receipt leaves both files unchanged", () => {
  const run = {
    create: (ctx: Ctx) => create(ctx, [invoiceLine(ctx.product, 4), invoiceLine(ctx.consumable, 1), invoiceLine(-1, 1)]),
    update: (ctx: Ctx, id: number) =>
      update(ctx, id, [invoiceLine(ctx.product, 4), invoiceLine(ctx.consumable, 1)], { document_number: "BR-002" }),
    delete: (_ctx: Ctx, id: number) => deleteGoodsReceipt(id),
  };
  it.each([
    ["create", "goods_receipts", "INSERT"],
    ["create", "goods_receipt_items", "INSERT"],
    ["create", "stock_movement_groups", "UPDATE"],
    ["create", "goods_receipts", "UPDATE"],
    ["update", "stock_movement_groups", "UPDATE"],
    ["update", "goods_receipts", "UPDATE"],
    ["update", "goods_receipt_items", "DELETE"],
    ["update", "goods_receipt_items", "INSERT"],
    ["delete", "stock_movements", "DELETE"],
    ["delete", "goods_receipt_items", "DELETE"],
    ["delete", "goods_receipts", "DELETE"],
  ] as const)("%s with %s %s failing", async (operation, table, event) => {
    const ctx = await articles();
    const id = await create(ctx, [invoiceLine(ctx.product, 2), invoiceLine(ctx.consumable, 3), invoiceLine(-1, 1)]);
    const before = await purchasingSnapshot(env);
    await injectFailure(env.db, table, event, "1");
    await expect(run[operation](ctx, id)).rejects.toThrow();
    expect(await purchasingSnapshot(env)).toEqual(before);
  });
});
