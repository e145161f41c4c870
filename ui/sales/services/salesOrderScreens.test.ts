// The services behind the quotations and orders pages: the accepted mark, rejection, the lookup of a
// quotation for a new order, the order written whole, the list with its figures and the two moves.
import { describe, expect, it } from "vitest";
import { recordClientAdvance } from "../../treasury/payments/advances";
import { emptyDocumentFilters } from "../../data/documentFilters";
import { listedRows } from "../../data/testing/listedRows";
import { listQuotations, quotationsPageLoad } from "./quotationList";
import { createQuotation, findQuotationForOrder, markOrderedQuotationsAccepted, rejectQuotation } from "./quotations";
import { salesOrderListSource } from "./salesOrderList";
import { cancelSalesOrder, confirmSalesOrder, createSalesOrder } from "./salesOrders";
import { generateDocumentNumber } from "./salesNumbers";
import { addClient, addProduct, db, expectRefusedUnchanged, injectFailure, one, rows, withSalesHost } from "./testing/salesFixture";

withSalesHost();

async function quotation(clientId: number, productId: number, status = "draft"): Promise<number> {
  return createQuotation({
    document_number: await generateDocumentNumber("DEV"),
    client_id: clientId,
    date: "2024-01-10",
    status,
    total_amount: 0,
    items: [{ product_id: productId, quantity: 2, unit_price: 50, tva_rate: 19, remise: 10 }],
  });
}

const orderInput = (clientId: number, productId: number, extra: Record<string, unknown> = {}) => ({
  client_id: clientId,
  date: "2024-02-01",
  notes: "",
  items: [{ product_id: productId, quantity: 2, unit_price: 50, tva_rate: 19, remise: 0, total: 100 }],
  ...extra,
});

describe("quotations on their page", () => {
  it("marks every ordered quotation accepted in one statement, never a rejected one, and rejects only drafts", async () => {
    const client = await addClient();
    const product = await addProduct("Vis");
    const [ordered, rejected, sent, alone] = [await quotation(client, product), await quotation(client, product, "rejected"), await quotation(client, product, "sent"), await quotation(client, product)];
    for (const id of [ordered, rejected, sent]) {
      await createSalesOrder(orderInput(client, product, { quotation_id: id }));
    }
    expect(await markOrderedQuotationsAccepted()).toBe(2);
    expect(await rows("SELECT id, status FROM quotations ORDER BY id")).toEqual([
      { id: ordered, status: "accepted" },
      { id: rejected, status: "rejected" },
      { id: sent, status: "accepted" },
      { id: alone, status: "draft" },
    ]);
    const listed = await listedRows(listQuotations(emptyDocumentFilters(), quotationsPageLoad()));
    expect(listed.map((row) => [row.id, row.status, row.ordered])).toEqual([
      [alone, "draft", false],
      [sent, "accepted", true],
      [rejected, "rejected", true],
      [ordered, "accepted", true],
    ]);

    await rejectQuotation(alone);
    expect((await one("SELECT status FROM quotations WHERE id = ?", [alone])).status).toBe("rejected");
    await expectRefusedUnchanged(() => rejectQuotation(ordered), "Seul un devis brouillon peut être rejeté.");
  });

  it("finds a quotation for a new order by part of its number, wildcards taken literally, lowest id first", async () => {
    const client = await addClient("Société Beta", "Bilel");
    const kept = await addProduct("Vis");
    const gone = await addProduct("Écrou");
    // Numbers DEV-00001 … DEV-00007; the seventh is rejected and one of its articles is deleted.
    for (let i = 1; i < 7; i++) await quotation(client, kept);
    const seventh = await createQuotation({
      document_number: await generateDocumentNumber("DEV"),
      client_id: client,
      date: "2024-01-10",
      status: "rejected",
      total_amount: 0,
      items: [
        { product_id: kept, quantity: 3, unit_price: 10, tva_rate: 19, remise: 10 },
        { product_id: gone, quantity: 1, unit_price: 5, tva_rate: 7 },
      ],
    });
    await db.execute("DELETE FROM quotation_items WHERE product_id = ? AND quotation_id != ?", [gone, seventh]);
    await db.execute("PRAGMA foreign_keys = OFF");
    await db.execute("DELETE FROM products WHERE id = ?", [gone]);
    await db.execute("PRAGMA foreign_keys = ON");

    const found = await findQuotationForOrder(" 00007 ");
    expect(found).toMatchObject({
      quotation: { id: seventh, document_number: "DEV-00007", client: { c_id: client, societe: "Société Beta", nom: "Bilel" } },
    });
    expect("quotation" in found && found.quotation.items).toMatchObject([{ product_id: kept, quantity: 3, remise: 10, product_name: "Vis" }]);
    expect(await findQuotationForOrder("dev-0000")).toMatchObject({ quotation: { document_number: "DEV-00001" } });

    const none = { refusal: "Aucun devis trouvé avec ce numéro. Saisissez un numéro de devis (ex: 00001)." };
    for (const typed of ["%", "_", "DEV_0", "00008"]) expect(await findQuotationForOrder(typed)).toEqual(none);

    await createSalesOrder(orderInput(client, kept, { quotation_id: seventh }));
    expect(await findQuotationForOrder("00007")).toEqual({ refusal: "Le devis DEV-00007 a déjà un bon de commande associé." });
  });
});

describe("a new sales order", () => {
  it("is stored pending with its own number, the totals rule's TTC and no link or delivery date by default", async () => {
    const client = await addClient();
    const product = await addProduct("Vis");
    const id = await createSalesOrder(orderInput(client, product, { delivery_date: "" }));
    expect(await one("SELECT document_number, status, total_amount, quotation_id, delivery_date FROM sales_orders WHERE id = ?", [id])).toEqual({
      document_number: "BC-00001",
      status: "pending",
      total_amount: 120,
      quotation_id: null,
      delivery_date: null,
    });
    expect(await rows("SELECT product_id, quantity, unit_price, tva_rate, remise, total FROM sales_order_items")).toEqual([
      { product_id: product, quantity: 2, unit_price: 50, tva_rate: 19, remise: 0, total: 100 },
    ]);
  });

  it("leaves neither order, nor line, nor drawn number when a line insert fails", async () => {
    const client = await addClient();
    const product = await addProduct("Vis");
    await injectFailure("sales_order_items", "INSERT");
    await expectRefusedUnchanged(() => createSalesOrder(orderInput(client, product)), "injected failure");
  });

  it("refuses a second order copied from the same quotation", async () => {
    const client = await addClient();
    const product = await addProduct("Vis");
    const id = await quotation(client, product);
    await createSalesOrder(orderInput(client, product, { quotation_id: id }));
    await expectRefusedUnchanged(
      () => createSalesOrder(orderInput(client, product, { quotation_id: id })),
      "Le devis DEV-00001 a déjà un bon de commande associé.",
    );
  });
});

describe("the orders list", () => {
  it("carries client name, advances, delivery and invoice links and the status shown, newest first", async () => {
    const client = await addClient("", "Nadia");
    const product = await addProduct("Vis");
    const make = async (status: string) => {
      const id = await createSalesOrder(orderInput(client, product));
      await db.execute("UPDATE sales_orders SET status = ? WHERE id = ?", [status, id]);
      return id;
    };
    const [plain, delivered, invoiced, cancelled] = [await make("pending"), await make("pending"), await make("confirmed"), await make("cancelled")];
    await recordClientAdvance(plain, client, 30.5, "2024-02-02", "cash");
    await recordClientAdvance(plain, client, 10.25, "2024-02-03", "cash");
    for (const orderId of [delivered, cancelled]) {
      await db.execute("INSERT INTO delivery_notes (document_number, client_id, sales_order_id, date) VALUES (?, ?, ?, '2024-02-05')", [
        `BL-${orderId}`,
        client,
        orderId,
      ]);
    }
    await db.execute("INSERT INTO invoices (document_number, client_id, sales_order_id, date) VALUES ('FC-1', ?, ?, '2024-02-06')", [client, invoiced]);

    const listed = await listedRows(salesOrderListSource(emptyDocumentFilters()));
    expect(listed.map((row) => [row.id, row.client_name, row.avance_total, row.bl_exists, row.facture_exists, row.display_status])).toEqual([
      [cancelled, "Nadia", 0, true, false, "cancelled"],
      [invoiced, "Nadia", 0, false, true, "delivered"],
      [delivered, "Nadia", 0, true, false, "delivered"],
      [plain, "Nadia", 40.75, false, false, "pending"],
    ]);
  });

  it("confirms and cancels only a pending order", async () => {
    const client = await addClient();
    const product = await addProduct("Vis");
    const first = await createSalesOrder(orderInput(client, product));
    const second = await createSalesOrder(orderInput(client, product));
    await confirmSalesOrder(first);
    await cancelSalesOrder(second);
    await expectRefusedUnchanged(() => cancelSalesOrder(first), "Seul un bon de commande en attente peut être annulé.");
    await expectRefusedUnchanged(() => confirmSalesOrder(second), "Seul un bon de commande en attente peut être confirmé.");
    expect(await rows("SELECT status FROM sales_orders ORDER BY id")).toEqual([{ status: "confirmed" }, { status: "cancelled" }]);
  });
});
