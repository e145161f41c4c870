// @vitest-environment jsdom
// What the sales editors say when a read fails on the real host: an editor that cannot load its
// document says why in the host's words, and an editor whose default TVA rate cannot be read says so
// beside the rate it offers instead.
import { closeMessageBox } from "../../../../tests/support/dom";
import { afterEach, describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import type { ComponentType } from "react";
import { AccessProvider } from "../../../access";
import { addClient, db, withSalesHost } from "../../services/testing/salesFixture";
import { InvoiceEditorDialog } from "../invoices/InvoiceEditorDialog";
import { SalesOrderEditorDialog } from "../orders/SalesOrderEditorDialog";
import { QuotationEditorDialog } from "../quotations/QuotationEditorDialog";
import { SupplierPurchaseOrderEditorDialog } from "../../../purchasing/screens/orders/SupplierPurchaseOrderEditorDialog";
import { SupplierInvoiceEditorDialog } from "../../../purchasing/screens/SupplierInvoiceEditorDialog";

withSalesHost();
afterEach(() => vi.restoreAllMocks());

type Editor = ComponentType<{ isOpen: boolean; editId?: number | null; onClose: () => void; onSave: () => void }>;

// Runs `during` while `table` cannot be read.
async function without(table: string, during: () => Promise<void>) {
  await db.execute(`ALTER TABLE ${table} RENAME TO ${table}_away`);
  try {
    await during();
  } finally {
    await db.execute(`ALTER TABLE ${table}_away RENAME TO ${table}`);
  }
}

function open(Editor: Editor, editId?: number) {
  const onClose = vi.fn();
  render(
    <AccessProvider>
      <Editor isOpen editId={editId} onClose={onClose} onSave={() => {}} />
    </AccessProvider>,
  );
  return onClose;
}

describe("a document that cannot be loaded", () => {
  // Each editor, the table of its document, and the table of its lines, which cannot be read.
  it.each([
    ["the quotation", QuotationEditorDialog, "quotations", "quotation_items", "Erreur lors du chargement du devis."],
    ["the invoice", InvoiceEditorDialog, "invoices", "invoice_items", "Erreur lors du chargement de la facture."],
    ["the sales order", SalesOrderEditorDialog, "sales_orders", "sales_order_items", "Erreur lors du chargement du bon de commande."],
  ] as [string, Editor, string, string, string][])("closes the editor of %s with the host's reason", async (_what, Editor, documents, table, fallback) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const client = await addClient();
    const { lastInsertId: id } = await db.execute(`INSERT INTO ${documents} (document_number, client_id, date) VALUES ('X-00001', ?, '2024-03-01')`, [client]);
    await without(table, async () => {
      const onClose = open(Editor, id);
      expect(await closeMessageBox()).toBe(`${fallback} (SQLite error 1: no such table: ${table})`);
      expect(onClose).toHaveBeenCalled();
    });
  });
});

describe("a default TVA rate that cannot be read", () => {
  it.each([
    ["customer invoice", InvoiceEditorDialog],
    ["sales order", SalesOrderEditorDialog],
    ["supplier invoice", SupplierInvoiceEditorDialog],
    ["supplier purchase order", SupplierPurchaseOrderEditorDialog],
  ] as [string, Editor][])("is said beside the rate the %s editor offers", async (_what, Editor) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    await without("company_settings", async () => {
      open(Editor);
      const failure = await screen.findByText(/^Le taux par défaut n'a pas pu être lu : /, undefined, { timeout: 20000 });
      expect(failure.textContent).toContain("no such table: company_settings");
      expect(failure.getAttribute("role")).toBe("alert");
    });
  });
});
