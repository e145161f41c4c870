import { describe, expect, it } from "vitest";
import { getStockDocumentCounterInfo } from "../../data/counters";
import { addConsumable, addProduct, injectFailure, stockOf, type StockTestEnv } from "../../articles/services/testing/stockFixture";
import {
  createSupplierInvoice,
  deleteSupplierInvoice,
  getSupplierInvoiceForEdit,
  updateSupplierInvoice,
} from "./supplierInvoices";
import { computeSupplierLine } from "./supplierDocumentLines";
import { addSupplier, invoiceInput, invoiceLine, purchasingSnapshot, hookPurchasingHost } from "./testing/purchasingFixture";

let env: StockTestEnv;
hookPurchasingHost((started) => (env = started));

const groups = () =>
  env.db.select<{ id: number; doc_number: number; notes: string | null; supplier_invoice_id: number; source: string }>(
    "SELECT id, doc_number, notes, supplier_invoice_id, source FROM stock_movement_groups ORDER BY id",
    [],
  );
const movements = async () => ({
  main: await env.db.select<{ product_id: number; reference_id: number; group_id: number }>(
    "SELECT product_id, reference_id, group_id FROM stock_movements ORDER BY id",
    [],
  ),
  consumables: await env.cdb.select<{ product_id: number; reference_id: number; group_id: number }>(
    "SELECT product_id, reference_id, group_id FROM consumable_stock_movements ORDER BY id",
    [],
  ),
});

/** A supplier, a product "Vis" and a consumable "Colle" (ids apart). */
async function articles() {
  const supplier = await addSupplier(env);
  const product = await addProduct(env.db, "Vis", { id: 5 });
  const consumable = await addConsumable(env.cdb, "Colle", { id: 9 });
  return { supplier, product, consumable };
}

const linkReceipt = (supplier: number, invoiceId: number) =>
  env.db.execute(
    "INSERT INTO goods_receipts (document_number, fournisseur_id, date, invoice_status, supplier_invoice_id) VALUES ('BR-1', ?, '2024-05-01', 'transforme', ?)",
    [supplier, invoiceId],
  );

describe("supplier invoice stock entry", () => {
  it("books a product and a consumable line in one ENT group, one movement in each file", async () => {
    const { supplier, product, consumable } = await articles();
    const id = await createSupplierInvoice(
      invoiceInput(supplier, [invoiceLine(product, 2), invoiceLine(consumable, 3), invoiceLine(-1, 1), invoiceLine(product, 1)]),
    );
    const [group] = await groups();
    expect(await groups()).toHaveLength(1);
    expect(group).toMatchObject({ source: "facture_fournisseur", supplier_invoice_id: id, notes: null });
    expect(await movements()).toEqual({
      main: [{ product_id: product, reference_id: id, group_id: group.id }],
      consumables: [{ product_id: consumable, reference_id: id, group_id: group.id }],
    });
    expect([await stockOf(env.db, "products", product), await stockOf(env.cdb, "consumable_articles", consumable)]).toEqual([3, 3]);
    const loaded = await getSupplierInvoiceForEdit(id);
    expect(loaded.had_stock_movements).toBe(true);
    expect(loaded.items.map((line) => line.product_name)).toEqual(["Vis", "Colle", "Transport", "Vis"]);
  });

  it("enters the consumable when an id is both a product and a consumable", async () => {
    const supplier = await addSupplier(env);
    await addProduct(env.db, "Vis", { id: 4 });
    await addConsumable(env.cdb, "Colle", { id: 4 });
    const id = await createSupplierInvoice(invoiceInput(supplier, [invoiceLine(4, 2)]));
    expect((await movements()).main).toEqual([]);
    expect((await getSupplierInvoiceForEdit(id)).items[0].product_name).toBe("Colle");
  });

  it.each([
    ["free lines only", async () => [invoiceLine(-1, 2)], true],
    ["services only", async () => [invoiceLine(await addProduct(env.db, "Pose", { isService: true }), 2)], true],
    ["stock not asked for", async () => [invoiceLine(await addProduct(env.db, "Vis"), 2)], false],
  ])("makes no group with %s", async (_label, makeLines, apply) => {
    const supplier = await addSupplier(env);
    const id = await createSupplierInvoice(invoiceInput(supplier, await makeLines(), { applyStockMovements: apply }));
    expect(await groups()).toEqual([]);
    expect((await getSupplierInvoiceForEdit(id)).had_stock_movements).toBe(false);
  });

  it("update re-makes the entry under the same number with the former reference, or drops it", async () => {
    const { supplier, product, consumable } = await articles();
    const id = await createSupplierInvoice(invoiceInput(supplier, [invoiceLine(product, 2), invoiceLine(consumable, 1)]));
    const [first] = await groups();

    await updateSupplierInvoice(id, invoiceInput(supplier, [invoiceLine(product, 5)], { document_number: "FAC-002" }));
    const [second] = await groups();
    expect(second).toMatchObject({ doc_number: first.doc_number, notes: "Mise à jour FAC-001", supplier_invoice_id: id });
    expect([await stockOf(env.db, "products", product), await stockOf(env.cdb, "consumable_articles", consumable)]).toEqual([5, 0]);

    await updateSupplierInvoice(id, invoiceInput(supplier, [invoiceLine(product, 5)], { applyStockMovements: false }));
    expect(await groups()).toEqual([]);
    expect(await stockOf(env.db, "products", product)).toBe(0);
    expect((await getStockDocumentCounterInfo("ENT")).currentLastNumber).toBe(first.doc_number - 1);
  });

  it("update and delete also reverse movements of the invoice that lost their group", async () => {
    const { supplier, product, consumable } = await articles();
    const id = await createSupplierInvoice(invoiceInput(supplier, [invoiceLine(product, 2), invoiceLine(consumable, 4)]));
    await env.db.execute("DELETE FROM stock_movement_groups", []);
    await deleteSupplierInvoice(id);
    expect(await movements()).toEqual({ main: [], consumables: [] });
    expect([await stockOf(env.db, "products", product), await stockOf(env.cdb, "consumable_articles", consumable)]).toEqual([0, 0]);
  });
});

describe("supplier invoice guards", () => {
  const setPaid = (id: number, paid: number, total?: number) =>
    env.db.execute("UPDATE supplier_invoices SET paid_amount = ?, total_amount = COALESCE(?, total_amount) WHERE id = ?", [
      paid,
      total ?? null,
      id,
    ]);

  it("refuses editing a fully paid invoice, 99.9995 of 100 included, but not one of total 0", async () => {
    const supplier = await addSupplier(env);
    const id = await createSupplierInvoice(invoiceInput(supplier, [invoiceLine(-1, 1)]));
    await setPaid(id, 99.9995, 100);
    const paidInFull = "Modification interdite : cette facture fournisseur est entièrement payée.";
    await expect(getSupplierInvoiceForEdit(id)).rejects.toThrow(paidInFull);
    await expect(updateSupplierInvoice(id, invoiceInput(supplier, [invoiceLine(-1, 1)]))).rejects.toThrow(paidInFull);
    await setPaid(id, 99.998);
    await expect(getSupplierInvoiceForEdit(id)).resolves.toMatchObject({ total_amount: 100 });
    await setPaid(id, 0, 0);
    await expect(getSupplierInvoiceForEdit(id)).resolves.toMatchObject({ total_amount: 0 });
  });

  it("refuses deleting an invoice with a payment; deletes an unpaid one with its stock, freeing its links", async () => {
    const { supplier, product } = await articles();
    const id = await createSupplierInvoice(invoiceInput(supplier, [invoiceLine(product, 2)]));
    await setPaid(id, 0.5);
    await expect(deleteSupplierInvoice(id)).rejects.toThrow(
      "Suppression interdite : un paiement a déjà été enregistré sur cette facture fournisseur.",
    );
    await setPaid(id, 0);
    const receipt = await linkReceipt(supplier, id);
    await env.db.execute(
      "INSERT INTO depenses (date, compte, libelle, montant_ttc, type_reglement, supplier_invoice_id) VALUES ('2024-05-11', 'caisse', 'x', 1, 'cash', ?)",
      [id],
    );
    await deleteSupplierInvoice(id);
    expect(await env.db.select("SELECT invoice_status, supplier_invoice_id FROM goods_receipts WHERE id = ?", [receipt.lastInsertId])).toEqual([
      { invoice_status: "non_transforme", supplier_invoice_id: null },
    ]);
    expect(await env.db.select("SELECT supplier_invoice_id FROM depenses", [])).toEqual([{ supplier_invoice_id: null }]);
    expect(await stockOf(env.db, "products", product)).toBe(0);
    await expect(deleteSupplierInvoice(id)).rejects.toThrow("Facture fournisseur introuvable.");
  });

  it.each([
    ["no line", { lines: [] }, "Ajoutez au moins une ligne produit."],
    ["blank reference", { document_number: "   " }, "La référence facture fournisseur est obligatoire."],
  ])("refuses %s before writing", async (_label, patch, message) => {
    const supplier = await addSupplier(env);
    const before = await purchasingSnapshot(env);
    await expect(createSupplierInvoice({ ...invoiceInput(supplier, [invoiceLine(-1, 1)]), ...patch })).rejects.toThrow(message);
    expect(await purchasingSnapshot(env)).toEqual(before);
  });
});

describe("a failing write leaves both files unchanged", () => {
  const run = {
    create: (supplier: number, lines: ReturnType<typeof invoiceLine>[]) => createSupplierInvoice(invoiceInput(supplier, lines)),
    update: (supplier: number, lines: ReturnType<typeof invoiceLine>[], id: number) =>
      updateSupplierInvoice(id, invoiceInput(supplier, lines, { document_number: "FAC-002" })),
    delete: (_supplier: number, _lines: unknown, id: number) => deleteSupplierInvoice(id),
  };
  it.each([
    ["create", "supplier_invoices", "INSERT"],
    ["create", "supplier_invoice_items", "INSERT"],
    ["create", "stock_movement_groups", "UPDATE"],
    ["update", "supplier_invoices", "UPDATE"],
    ["update", "supplier_invoice_items", "INSERT"],
    ["update", "stock_movement_groups", "UPDATE"],
    ["delete", "goods_receipts", "UPDATE"],
    ["delete", "supplier_invoices", "DELETE"],
  ] as const)("%s with %s %s failing", async (operation, table, event) => {
    const { supplier, product, consumable } = await articles();
    const lines = [invoiceLine(product, 2), invoiceLine(consumable, 3)];
    const id = await createSupplierInvoice(invoiceInput(supplier, lines));
    // The delete must reach its later steps: a receipt to free.
    if (operation === "delete") await linkReceipt(supplier, id);
    const before = await purchasingSnapshot(env);
    await injectFailure(env.db, table, event, "1");
    await expect(run[operation](supplier, [invoiceLine(product, 4), invoiceLine(consumable, 1)], id)).rejects.toThrow();
    expect(await purchasingSnapshot(env)).toEqual(before);
  });
});

describe("a typed line price", () => {
  it("is stored to the millime, as every screen shows it", async () => {
    const { supplier, product } = await articles();
    const lines = ["0,0005", "1 000,4444"].map((unitPrice) => {
      const made = computeSupplierLine({ mode: "catalogue", article: { id: product, name: "Vis" }, designation: "", quantity: "1 000", unitPrice, remise: "0", tvaRate: "0" });
      if ("error" in made) throw new Error(made.error);
      return made.line;
    });
    await createSupplierInvoice(invoiceInput(supplier, lines));
    const stored = await env.db.select<{ unit_price: number; total: number }>("SELECT unit_price, total FROM supplier_invoice_items ORDER BY id", []);
    expect(stored).toEqual([
      { unit_price: 0.001, total: 1 },
      { unit_price: 1000.444, total: 1000444 },
    ]);
  });
});
