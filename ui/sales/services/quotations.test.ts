import { describe, expect, it } from "vitest";
import { toLocalIsoDate } from "../../data/dates";
import { recordClientAdvance } from "../../treasury/payments/advances";
import {
  convertQuotationToSalesOrder,
  createQuotation,
  deleteQuotation,
  ensureSalesOrderForQuotation,
  findQuotationByNumber,
  loadQuotationForEdit,
  updateQuotation,
} from "./quotations";
import { deleteSalesOrder, loadSalesOrderForEdit, updateSalesOrder } from "./salesOrders";
import type { PricedLineInput } from "./documentLines";
import { generateDocumentNumber } from "./salesNumbers";
import {
  addClient,
  addProduct,
  counterOf,
  db,
  expectRefusedUnchanged,
  one,
  rows,
  withSalesHost,
} from "./testing/salesFixture";

withSalesHost();

async function quotation(clientId: number, productId: number, options: { status?: string; lines?: number } = {}) {
  const items = Array.from({ length: options.lines ?? 1 }, () => ({
    product_id: productId,
    quantity: 2,
    unit_price: 50,
    tva_rate: 19,
    total: 100,
  }));
  return createQuotation({
    document_number: await generateDocumentNumber("DEV"),
    client_id: clientId,
    date: "2024-01-10",
    status: options.status ?? "draft",
    total_amount: 119 * items.length + 1,
    notes: "",
    items,
  });
}

describe("quotations", () => {
  it("converts once into a pending order dated today with the quotation's lines and total", async () => {
    const client = await addClient();
    const product = await addProduct("Vis");
    const id = await quotation(client, product);
    // A later price change does not reach the order: its total is the quotation's.
    await db.execute("UPDATE quotation_items SET total = 1 WHERE quotation_id = ?", [id]);
    const orderId = await convertQuotationToSalesOrder(id);
    const order = await one("SELECT * FROM sales_orders WHERE id = ?", [orderId]);
    expect(order).toMatchObject({ document_number: "BC-00001", client_id: client, quotation_id: id, status: "pending" });
    expect(order).toMatchObject({ total_amount: 120, date: toLocalIsoDate(), notes: "" });
    expect(await rows("SELECT product_id, quantity, unit_price, tva_rate, remise, total FROM sales_order_items")).toEqual([
      { product_id: product, quantity: 2, unit_price: 50, tva_rate: 19, remise: 0, total: 1 },
    ]);
    expect((await one("SELECT status FROM quotations WHERE id = ?", [id])).status).toBe("accepted");

    await expectRefusedUnchanged(
      () => convertQuotationToSalesOrder(id),
      "Ce devis a déjà un bon de commande associé. Impossible de convertir une seconde fois.",
    );
    expect(await ensureSalesOrderForQuotation(id)).toBe(orderId);
  });

  it("refuses to convert a missing, rejected or empty quotation before drawing a number", async () => {
    const client = await addClient();
    const product = await addProduct("Vis");
    const rejected = await quotation(client, product, { status: "rejected" });
    const empty = await quotation(client, product, { lines: 0 });
    await expectRefusedUnchanged(() => convertQuotationToSalesOrder(9999), "Devis introuvable");
    await expectRefusedUnchanged(() => convertQuotationToSalesOrder(rejected), "Impossible de convertir un devis rejeté.");
    await expectRefusedUnchanged(
      () => convertQuotationToSalesOrder(empty),
      "Ce devis ne contient aucune ligne article : ajoutez des produits avant conversion.",
    );
  });

  it("consumes a colliding order number, so the retry takes the next one", async () => {
    const client = await addClient();
    const product = await addProduct("Vis");
    const id = await quotation(client, product);
    await db.execute("INSERT INTO sales_orders (document_number, client_id, date) VALUES ('BC-00001', ?, '2024-01-01')", [client]);
    await expectRefusedUnchanged(
      () => convertQuotationToSalesOrder(id),
      "Un bon de commande (BC-00001) existe déjà. Conversion impossible pour éviter un doublon de numéro.",
      ["bc_document_counter"],
    );
    expect(await counterOf("bc_document_counter")).toBe(1);
    const orderId = await convertQuotationToSalesOrder(id);
    expect((await one("SELECT document_number FROM sales_orders WHERE id = ?", [orderId])).document_number).toBe("BC-00002");
  });

  it("rewrites lines and recomputes the total with the stamp; refuses a rejected quotation", async () => {
    const client = await addClient();
    const product = await addProduct("Vis");
    const id = await quotation(client, product);
    await updateQuotation(id, {
      client_id: client,
      date: "2024-02-01",
      notes: null,
      items: [
        { product_id: product, quantity: 1, unit_price: 1.005, tva_rate: 7, total: 1.005 },
        { product_id: product, quantity: 1, unit_price: 1.0051, tva_rate: 7, remise: 0, total: 1.0051 },
      ],
    });
    const loaded = await loadQuotationForEdit(id);
    // Document mode: 2.010 HT, TVA 0.1407 → 0.141, stamp 1.
    expect(loaded?.header).toMatchObject({ total_amount: 3.151, date: "2024-02-01", notes: "", c_id: client, societe: "Société Alpha" });
    expect(loaded?.items.map((item) => [item.unit_price, item.total, item.product_name])).toEqual([
      [1.005, 1.005, "Vis"],
      [1.005, 1.005, "Vis"],
    ]);
    await expectRefusedUnchanged(() => updateQuotation(id, { client_id: client, date: "2024-02-01", items: [] }), "Ajoutez au moins un article.");
    await db.execute("UPDATE quotations SET status = 'rejected' WHERE id = ?", [id]);
    await expectRefusedUnchanged(
      () => updateQuotation(id, { client_id: client, date: "2024-02-01", items: [] }),
      "Modification interdite : ce devis est rejeté.",
    );
    await expectRefusedUnchanged(() => updateQuotation(999, { client_id: client, date: "", items: [] }), "Devis introuvable.");
  });

  it("deletes a quotation, unlinks its order and gives back the last number", async () => {
    const client = await addClient();
    const product = await addProduct("Vis");
    await quotation(client, product);
    const last = await quotation(client, product);
    const orderId = await convertQuotationToSalesOrder(last);
    await deleteQuotation(last);
    expect(await counterOf("devis_document_counter")).toBe(1);
    expect((await one("SELECT quotation_id FROM sales_orders WHERE id = ?", [orderId])).quotation_id).toBeNull();
    expect(await rows("SELECT * FROM quotation_items WHERE quotation_id = ?", [last])).toEqual([]);
  });

  it("finds the first non-rejected quotation by number, contained text or key", async () => {
    const client = await addClient();
    const product = await addProduct("Vis");
    await db.execute("UPDATE devis_document_counter SET last_number = 11 WHERE id = 1");
    const rejected = await quotation(client, product, { status: "rejected" }); // DEV-00012
    await db.execute("UPDATE devis_document_counter SET last_number = 119 WHERE id = 1");
    const dev120 = await quotation(client, product); // DEV-00120
    expect(rejected).toBeLessThan(dev120);
    const cases: [string, number | null][] = [
      ["12", dev120],
      ["dev-00120", dev120],
      ["  120 ", dev120],
      ["DEV-00012", null], // the rejected DEV-00012 is passed over
      ["", null],
      ["777", null],
    ];
    for (const [typed, expected] of cases) {
      expect((await findQuotationByNumber(typed))?.id ?? null, typed).toBe(expected);
    }
    expect(await findQuotationByNumber("120")).toMatchObject({ client_name: "Société Alpha", status: "draft" });
  });
});

describe("quotation and order lines", () => {
  it("stores the total and line totals it computes itself, prices rounded and discounts held within 0..100", async () => {
    const client = await addClient();
    const product = await addProduct("Vis");
    const id = await createQuotation({
      document_number: await generateDocumentNumber("DEV"),
      client_id: client,
      date: "2024-01-10",
      status: "draft",
      total_amount: 999,
      items: [
        { product_id: product, quantity: 2, unit_price: 12.3456, remise: 150, total: 50 },
        { product_id: product, quantity: 1, unit_price: 10, tva_rate: 7, remise: -5, total: 1 },
      ],
    });
    expect(await rows("SELECT unit_price, tva_rate, remise, total FROM quotation_items WHERE quotation_id = ? ORDER BY id", [id])).toEqual([
      { unit_price: 12.346, tva_rate: 19, remise: 100, total: 0 },
      { unit_price: 10, tva_rate: 7, remise: 0, total: 10 },
    ]);
    // 10.000 HT, TVA 0.700, stamp 1.
    expect((await one("SELECT total_amount FROM quotations WHERE id = ?", [id])).total_amount).toBe(11.7);
  });

  it("refuses unreadable or out-of-range lines before writing", async () => {
    const client = await addClient();
    const product = await addProduct("Vis");
    const orderId = await convertQuotationToSalesOrder(await quotation(client, product));
    const cases: [Record<string, unknown>, string][] = [
      [{ product_id: 0, quantity: 1, unit_price: 1 }, "Produit invalide sur une ligne."],
      [{ product_id: product, quantity: "deux", unit_price: 1 }, "Quantité invalide sur une ligne."],
      [{ product_id: product, quantity: 0, unit_price: 1 }, "Quantité invalide sur une ligne."],
      [{ product_id: product, quantity: 1, unit_price: "abc" }, "Prix unitaire invalide sur une ligne."],
      [{ product_id: product, quantity: 1, unit_price: -0.5 }, "Prix unitaire invalide sur une ligne."],
    ];
    for (const [line, message] of cases) {
      const items = [line as unknown as PricedLineInput];
      await expectRefusedUnchanged(
        async () => createQuotation({ document_number: "DEV-09999", client_id: client, date: "2024-01-10", status: "draft", total_amount: 0, items }),
        message,
      );
      await expectRefusedUnchanged(() => updateSalesOrder(orderId, { client_id: client, date: "2024-01-11", items }), message);
    }
  });
});

describe("sales orders", () => {
  async function order() {
    const client = await addClient();
    const product = await addProduct("Vis");
    const orderId = await convertQuotationToSalesOrder(await quotation(client, product));
    return { client, product, orderId };
  }

  it("rewrites lines until a delivery note is finalized, then only the header", async () => {
    const { client, product, orderId } = await order();
    const items = [{ product_id: product, quantity: 3, unit_price: 10, tva_rate: 19, total: 30 }];
    await updateSalesOrder(orderId, { client_id: client, date: "2024-03-01", delivery_date: "2024-03-09", items });
    expect(await one("SELECT total_amount, delivery_date, notes FROM sales_orders WHERE id = ?", [orderId])).toEqual({
      total_amount: 36.7,
      delivery_date: "2024-03-09",
      notes: "",
    });
    await db.execute(
      "INSERT INTO delivery_notes (document_number, client_id, sales_order_id, date, status) VALUES ('BL-X', ?, ?, '2024-03-02', 'finalized')",
      [client, orderId],
    );
    expect((await loadSalesOrderForEdit(orderId))?.linesLocked).toBe(true);
    await updateSalesOrder(orderId, { client_id: client, date: "2024-03-05", notes: "n", items: [{ ...items[0], quantity: 9, total: 90 }] });
    expect(await one("SELECT total_amount, date, delivery_date, notes FROM sales_orders WHERE id = ?", [orderId])).toEqual({
      total_amount: 36.7,
      date: "2024-03-05",
      delivery_date: null,
      notes: "n",
    });
    expect(await rows("SELECT quantity FROM sales_order_items WHERE sales_order_id = ?", [orderId])).toEqual([{ quantity: 3 }]);
    await db.execute("UPDATE sales_orders SET status = 'cancelled' WHERE id = ?", [orderId]);
    await expectRefusedUnchanged(
      () => updateSalesOrder(orderId, { client_id: client, date: "2024-03-05", items }),
      "Modification interdite : ce bon de commande est annulé.",
    );
  });

  it("refuses deletes that would orphan a delivery, an invoice or an advance, then gives back the number", async () => {
    const { client, orderId } = await order();
    const refuse = (message: string) => expectRefusedUnchanged(() => deleteSalesOrder(orderId), message);
    await expectRefusedUnchanged(() => deleteSalesOrder(999), "Bon de commande introuvable.");

    await db.execute("UPDATE sales_orders SET status = 'delivered' WHERE id = ?", [orderId]);
    await refuse("Suppression interdite : ce bon de commande est confirmé / livré.");
    await db.execute("UPDATE sales_orders SET status = 'confirmed' WHERE id = ?", [orderId]);

    const note = await db.execute(
      "INSERT INTO delivery_notes (document_number, client_id, sales_order_id, date, status) VALUES ('BL-X', ?, ?, '2024-03-02', 'cancelled')",
      [client, orderId],
    );
    await refuse("Suppression interdite : un bon de livraison existe pour ce bon de commande.");
    await db.execute("DELETE FROM delivery_notes WHERE id = ?", [note.lastInsertId]);

    const invoice = await db.execute(
      "INSERT INTO invoices (document_number, client_id, sales_order_id, date) VALUES ('FC-X', ?, ?, '2024-03-02')",
      [client, orderId],
    );
    await refuse("Suppression interdite : une facture client existe pour ce bon de commande.");
    await db.execute("DELETE FROM invoices WHERE id = ?", [invoice.lastInsertId]);

    const advance = await recordClientAdvance(orderId, client, 50, "2024-03-03", "cash");
    await db.execute("UPDATE reglements SET counts_for_invoice = 0 WHERE id = ?", [advance]);
    await refuse("Suppression interdite : une avance a été enregistrée sur ce bon de commande.");
    await db.execute("DELETE FROM caisse_movements");
    await db.execute("DELETE FROM reglements");

    await deleteSalesOrder(orderId);
    expect(await rows("SELECT id FROM sales_orders")).toEqual([]);
    expect(await counterOf("bc_document_counter")).toBe(0);
  });
});

describe("client advances", () => {
  it("books each method once: cash box, bank account, portfolio with the payment date as default due date", async () => {
    const client = await addClient();
    const product = await addProduct("Vis");
    const orderId = await convertQuotationToSalesOrder(await quotation(client, product));
    const account = (
      await db.execute(
        "INSERT INTO bank_accounts (account_name, bank_name, account_number, account_holder, account_type, starting_balance) VALUES ('A', 'BIAT', '1', 'V', 'associe', 0)",
      )
    ).lastInsertId;
    const cash = await recordClientAdvance(orderId, client, 10.0004, "2024-03-01", "cash");
    const transfer = await recordClientAdvance(null, client, 20, "2024-03-02", "transfer", "VIR-1", "BIAT", null, null, account, "note");
    const traite = await recordClientAdvance(null, client, 100, "2024-03-03", "traite", "TR-1");

    expect(await one("SELECT * FROM reglements WHERE id = ?", [cash])).toMatchObject({
      type: "avance",
      amount: 10,
      sales_order_id: orderId,
      destination: "caisse",
      portefeuille_status: null,
      client_name_snapshot: "Société Alpha",
      invoice_suffix: "1",
      counts_for_invoice: 1,
      amount_applied: 0,
    });
    expect(await rows("SELECT reglement_id, amount, movement_type, source FROM caisse_movements")).toEqual([
      { reglement_id: cash, amount: 10, movement_type: "credit", source: "avance" },
    ]);
    expect(await rows("SELECT bank_account_id, reglement_id, amount, source, reference FROM bank_account_movements")).toEqual([
      { bank_account_id: account, reglement_id: transfer, amount: 20, source: "avance", reference: "VIR-1" },
    ]);
    expect(await one("SELECT notes, invoice_suffix, destination FROM reglements WHERE id = ?", [transfer])).toEqual({
      notes: "note",
      invoice_suffix: null,
      destination: "bank",
    });
    expect(await rows("SELECT reglement_id, type, reference, amount, payment_date, due_date, invoice_number, status FROM portefeuille_items")).toEqual([
      {
        reglement_id: traite,
        type: "traite",
        reference: "TR-1",
        amount: 100,
        payment_date: "2024-03-03",
        due_date: "2024-03-03",
        invoice_number: "Avance",
        status: "en_portefeuille",
      },
    ]);
  });
});
