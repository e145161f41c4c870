import { describe, expect, it } from "vitest";
import { listedRows } from "../../data/testing/listedRows";
import { addProduct, injectFailure, type StockTestEnv } from "../../articles/services/testing/stockFixture";
import {
  createSupplierPurchaseOrder,
  deleteSupplierPurchaseOrder,
  getSupplierPurchaseOrderForEdit,
  listSupplierPurchaseOrders,
  readSupplierPurchaseOrderStatus,
  setSupplierPurchaseOrderStatus,
  updateSupplierPurchaseOrder,
} from "./supplierPurchaseOrders";
import { addSupplier, documentInput, invoiceLine, purchasingSnapshot, hookPurchasingHost } from "./testing/purchasingFixture";

const ALL = { search: "", status: "" as const, dateFrom: "", dateTo: "" };

let env: StockTestEnv;
hookPurchasingHost((started) => (env = started));

describe("supplier purchase orders", () => {
  it("creates a draft, edits it keeping its status, reads lines back with their VAT, and deletes it; no stock moves", async () => {
    const supplier = await addSupplier(env, "ACME");
    const product = await addProduct(env.db, "Vis");
    const id = await createSupplierPurchaseOrder(documentInput(supplier, [invoiceLine(product, 1)], { document_number: " BCF-1 " }));
    await setSupplierPurchaseOrderStatus(id, "cancelled");
    await updateSupplierPurchaseOrder(id, documentInput(supplier, [invoiceLine(-1, 1), invoiceLine(product, 2)], { notes: "n" }));
    expect(await listedRows(listSupplierPurchaseOrders(ALL))).toMatchObject([{ id, document_number: "BR-001", fournisseur_name: "ACME", status: "cancelled" }]);
    const loaded = await getSupplierPurchaseOrderForEdit(id);
    expect(loaded.items.map((line) => [line.product_name, line.total, line.tva_amount])).toEqual([
      ["Transport", 10, 1.9],
      ["Vis", 20, 3.8],
    ]);
    expect(await env.db.select("SELECT SUM(stock) AS s FROM products", [])).toEqual([{ s: 0 }]);
    await deleteSupplierPurchaseOrder(id);
    expect(await purchasingSnapshot(env)).toMatchObject({ orders: [], orderItems: [] });
  });

  it.each(["", "ouvert"])("reads a stored status %j as validated, matched by the validated filter", async (stored) => {
    const supplier = await addSupplier(env);
    const id = await createSupplierPurchaseOrder(documentInput(supplier, [invoiceLine(-1, 1)]));
    await env.db.execute("UPDATE supplier_purchase_orders SET status = ? WHERE id = ?", [stored, id]);
    expect(await listedRows(listSupplierPurchaseOrders({ ...ALL, status: "validated" }))).toHaveLength(1);
    expect(await listedRows(listSupplierPurchaseOrders({ ...ALL, status: "draft" }))).toHaveLength(0);
    expect(readSupplierPurchaseOrderStatus(null)).toBe("validated");
  });

  it.each([
    ["no line before a blank reference", { lines: [], document_number: " " }, "Ajoutez au moins une ligne article."],
    ["a blank reference", { document_number: " " }, "La référence du bon de commande fournisseur est obligatoire."],
  ])("refuses %s", async (_label, patch, message) => {
    const supplier = await addSupplier(env);
    await expect(createSupplierPurchaseOrder({ ...documentInput(supplier, [invoiceLine(-1, 1)]), ...patch })).rejects.toThrow(message);
  });

  it("updating a missing order writes nothing", async () => {
    const supplier = await addSupplier(env);
    const before = await purchasingSnapshot(env);
    await expect(updateSupplierPurchaseOrder(42, documentInput(supplier, [invoiceLine(-1, 1)]))).rejects.toThrow(
      "Bon de commande fournisseur introuvable.",
    );
    expect(await purchasingSnapshot(env)).toEqual(before);
  });

  it.each([
    ["create", "supplier_purchase_order_items", "INSERT"],
    ["update", "supplier_purchase_orders", "UPDATE"],
    ["update", "supplier_purchase_order_items", "INSERT"],
  ] as const)("%s with %s %s failing leaves the file unchanged", async (operation, table, event) => {
    const supplier = await addSupplier(env);
    const id = await createSupplierPurchaseOrder(documentInput(supplier, [invoiceLine(-1, 1)]));
    const before = await purchasingSnapshot(env);
    await injectFailure(env.db, table, event, "1");
    const input = documentInput(supplier, [invoiceLine(-1, 2), invoiceLine(-1, 3)], { document_number: "BCF-9" });
    await expect(operation === "create" ? createSupplierPurchaseOrder(input) : updateSupplierPurchaseOrder(id, input)).rejects.toThrow();
    expect(await purchasingSnapshot(env)).toEqual(before);
  });
});
