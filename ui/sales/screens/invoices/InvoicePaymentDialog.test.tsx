// @vitest-environment jsdom
import "../../../../tests/support/dom";
import { describe, expect, it, vi } from "vitest";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { emptyDocumentFilters } from "../../../data/documentFilters";
import { amountLeft } from "../../../data/money";
import { listedRows } from "../../../data/testing/listedRows";
import { recordClientAdvance } from "../../../treasury/payments/advances";
import { recordInvoicePayment } from "../../../treasury/payments/invoicePayments";
import { invoiceListSource } from "../../services/invoiceList";
import { createManualInvoice } from "../../services/invoicing";
import { addClient, addProduct, db, rows, withSalesHost } from "../../services/testing/salesFixture";
import { InvoiceDetailsDialog } from "./InvoiceDetailsDialog";
import { InvoicePaymentDialog } from "./InvoicePaymentDialog";

withSalesHost();

// An invoice of 80.000 TTC (79.000 at 0 % and the stamp), the client's advance, and a payment
// already booked that the dialog may not be told about.
async function openDialog(options: { advance?: number; booked?: number; alreadyPaid?: number } = {}) {
  const client = await addClient();
  const a = await addProduct("Vis");
  const invoiceId = await createManualInvoice(client, [{ product_id: a, quantity: 1, unit_price: 79, tva_rate: 0 }]);
  if (options.advance) await recordClientAdvance(null, client, options.advance, "2024-03-01", "cash");
  if (options.booked) {
    await recordInvoicePayment({ invoiceId, clientId: client, clientName: "Société Alpha", invoiceNumber: "FC-00001", amount: options.booked, date: "2024-03-01", paymentMethod: "cash" });
  }
  const onPaid = vi.fn();
  const onClose = vi.fn();
  render(
    <InvoicePaymentDialog
      isOpen
      onClose={onClose}
      onPaid={onPaid}
      invoiceId={invoiceId}
      invoiceNumber="FC-00001"
      clientId={client}
      clientName="Société Alpha"
      totalAmount={80}
      alreadyPaid={options.alreadyPaid ?? 0}
    />,
  );
  await screen.findByText("Total TTC");
  return { user: userEvent.setup(), onPaid, onClose, invoiceId };
}

const title = (name: string) => screen.findByRole("heading", { name });
const field = (id: string) => document.getElementById(id) as HTMLInputElement;
const invoicePayments = () => rows("SELECT amount, payment_method FROM reglements WHERE type != 'avance' ORDER BY id");

async function typeInto(user: ReturnType<typeof userEvent.setup>, id: string, text: string) {
  await user.clear(field(id));
  await user.type(field(id), text);
}

describe("the advance offer", () => {
  it("is not made for an advance of 0.001", async () => {
    await openDialog({ advance: 0.001 });
    await title("Ajouter un Règlement");
    expect(field("pay-amount").value).toBe("80.000");
  });

  it.each([
    ["advance 50, rest 80", 50, "50.000 TND", "50.000"],
    ["advance 120, rest 80", 120, "80.000 TND", "80.000"],
  ])("%s: the maximum and the starting amount", async (_name, advance, maximum, start) => {
    const { user } = await openDialog({ advance });
    await title("Utiliser une avance ?");
    await user.click(screen.getByRole("button", { name: "Utiliser une avance" }));
    await title("Appliquer une avance");
    expect(screen.getByTestId("advance-maximum").textContent).toBe(maximum);
    expect(field("avance-amount").value).toBe(start);
  });

  it("refuses 80.002 over a maximum of 80.000 and lets 80.001 through", async () => {
    const { user, onPaid } = await openDialog({ advance: 120 });
    await user.click(await screen.findByRole("button", { name: "Utiliser une avance" }));
    await typeInto(user, "avance-amount", "80.002");
    await user.click(screen.getByRole("button", { name: "Appliquer l'avance" }));
    await screen.findByText("Le montant ne peut pas dépasser 80.000 TND (minimum entre avance disponible et reste dû).");
    expect(await invoicePayments()).toEqual([]);
    await typeInto(user, "avance-amount", "80.001");
    await user.click(screen.getByRole("button", { name: "Appliquer l'avance" }));
    await waitFor(() => expect(onPaid).toHaveBeenCalledOnce());
    expect(await invoicePayments()).toEqual([{ amount: 80.001, payment_method: "avance" }]);
  });

  it("shows the advance service's refusal on the amount step", async () => {
    // 60.000 was paid meanwhile: the dialog still counts 80.000 due, the service 20.000.
    const { user, onPaid } = await openDialog({ advance: 50, booked: 60 });
    await user.click(await screen.findByRole("button", { name: "Utiliser une avance" }));
    await user.click(screen.getByRole("button", { name: "Appliquer l'avance" }));
    await screen.findByText("Montant trop élevé : reste à payer 20.000 TND.");
    await title("Appliquer une avance");
    expect(onPaid).not.toHaveBeenCalled();
  });
});

describe("a payment", () => {
  it.each([
    ["the rest + 0.001 is accepted", "80.001", null],
    ["the rest + 0.002 is refused", "80.002", "Le montant ne peut pas dépasser le reste dû (80.000 TND)"],
    ["0 is refused", "0", "Le montant doit être supérieur à 0"],
  ])("%s", async (_name, amount, refusal) => {
    const { user, onPaid } = await openDialog();
    await title("Ajouter un Règlement");
    await typeInto(user, "pay-amount", amount);
    await user.click(screen.getByRole("button", { name: "Enregistrer le paiement" }));
    if (refusal) {
      await screen.findByText(refusal);
      expect(await invoicePayments()).toEqual([]);
    } else {
      await waitFor(() => expect(onPaid).toHaveBeenCalledOnce());
      expect(await invoicePayments()).toEqual([{ amount: 80.001, payment_method: "cash" }]);
    }
  });

  it("cannot be saved when the rest rounds to 0.000", async () => {
    await openDialog({ alreadyPaid: 79.9996 });
    await title("Ajouter un Règlement");
    expect((screen.getByRole("button", { name: "Enregistrer le paiement" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("refuses a transfer without a destination account and books nothing", async () => {
    const { user, onPaid } = await openDialog();
    await title("Ajouter un Règlement");
    await user.click(screen.getByRole("button", { name: "Virement" }));
    await user.type(screen.getByLabelText("Référence *"), "V-1");
    await user.type(screen.getByLabelText("Banque *"), "BIAT");
    await user.click(screen.getByRole("button", { name: "Enregistrer le paiement" }));
    await screen.findByText("Pour un virement, référence, banque et compte destination sont obligatoires.");
    expect(onPaid).not.toHaveBeenCalled();
    expect(await invoicePayments()).toEqual([]);
  });
});

// An invoice stored as another program stores it, 1.0625 (shown 1.063), with 1.062 paid: its list
// row shows 0.001 left, and the dialogs must offer to pay that millime.
async function lastMillimeInvoice() {
  const client = await addClient();
  const a = await addProduct("Vis");
  const invoiceId = await createManualInvoice(client, [{ product_id: a, quantity: 1, unit_price: 0.0625, tva_rate: 0 }]);
  await db.execute("UPDATE invoices SET total_amount = 1.0625 WHERE id = ?", [invoiceId]);
  await recordInvoicePayment({ invoiceId, clientId: client, clientName: "Société Alpha", invoiceNumber: "FC-00001", amount: 1.062, date: "2024-03-01", paymentMethod: "cash" });
  const listed = async () => (await listedRows(invoiceListSource(emptyDocumentFilters())))[0];
  return { client, invoiceId, listed };
}

const figureBeside = (label: string, container: HTMLElement = document.body) => within(container).getByText(label).nextElementSibling?.textContent;
const stored = (invoiceId: number) => rows("SELECT paid_amount, status FROM invoices WHERE id = ?", [invoiceId]);

describe("an invoice stored with four decimals", () => {
  it("is paid the 0.001 its row shows left, and is paid after it", async () => {
    const { client, invoiceId, listed } = await lastMillimeInvoice();
    const row = await listed();
    expect([row.status, amountLeft(row.total_amount, row.paid_amount)]).toEqual(["partially_paid", 0.001]);
    const onPaid = vi.fn();
    render(
      <InvoicePaymentDialog
        isOpen
        onClose={vi.fn()}
        onPaid={onPaid}
        invoiceId={invoiceId}
        invoiceNumber={row.document_number}
        clientId={client}
        clientName={row.client_name}
        totalAmount={row.total_amount}
        alreadyPaid={row.paid_amount}
      />,
    );
    await screen.findByText("Total TTC");
    expect([figureBeside("Total TTC"), figureBeside("Déjà payé"), figureBeside("Reste dû")]).toEqual(["1.063 TND", "1.062 TND", "0.001 TND"]);
    expect(field("pay-amount").value).toBe("0.001");
    await userEvent.setup().click(screen.getByRole("button", { name: "Enregistrer le paiement" }));
    await waitFor(() => expect(onPaid).toHaveBeenCalledOnce());
    expect(await stored(invoiceId)).toEqual([{ paid_amount: 1.063, status: "paid" }]);
    expect((await listed()).status).toBe("paid");
  });

  it("shows that rest in the details, which lead to its payment and then read the invoice settled", async () => {
    const { invoiceId } = await lastMillimeInvoice();
    const onPaymentAdded = vi.fn();
    render(<InvoiceDetailsDialog isOpen invoiceId={invoiceId} onClose={vi.fn()} onPaymentAdded={onPaymentAdded} />);
    const user = userEvent.setup();
    const payments = await screen.findByRole("region", { name: "Paiements" });
    expect(figureBeside("Reste à payer :", payments)).toBe("0.001 TND");
    expect(within(payments).queryByText("Facture entièrement réglée")).toBeNull();
    await user.click(within(payments).getByRole("button", { name: "Ajouter un règlement" }));
    await screen.findByText("Total TTC");
    expect(figureBeside("Reste dû")).toBe("0.001 TND");
    await user.click(screen.getByRole("button", { name: "Enregistrer le paiement" }));
    await waitFor(() => expect(onPaymentAdded).toHaveBeenCalledOnce());
    const settled = await screen.findByRole("region", { name: "Paiements" });
    expect(within(settled).getByText("Facture entièrement réglée")).toBeTruthy();
    expect(figureBeside("Reste à payer :", settled)).toBe("0.000 TND");
    expect(await stored(invoiceId)).toEqual([{ paid_amount: 1.063, status: "paid" }]);
  });
});
