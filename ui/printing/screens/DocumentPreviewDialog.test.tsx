// @vitest-environment jsdom
import "../../../tests/support/dom";
import type { ReactElement } from "react";
import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { startHost, type TestHost } from "../../../tests/support/host";
import type { Executor } from "../../data/database";
import { upsertCompanySetting } from "../../data/companySettings";
import { initDatabase } from "../../data/init";
import { setTransport, type Transport } from "../../host/invoke";
import { generatePdf } from "../generatePdf";
import type { PrintDocumentKind } from "../printDocument";
import { DocumentPreviewDialog } from "./DocumentPreviewDialog";

vi.mock("../generatePdf", () => ({ generatePdf: vi.fn() }));

let host: TestHost;
let db: Executor;
let asked: string[] = [];

beforeAll(async () => {
  host = await startHost();
  db = await initDatabase();
  await db.execute("INSERT INTO clients (id, societe, nom) VALUES (1, 'Client Nord', 'Sami')");
  await db.execute("INSERT INTO products (id, name, barcode, buy_price, sell_price) VALUES (1, 'Vis', 'B1', 1, 2)");
  await db.execute("INSERT INTO invoices (id, document_number, client_id, date, subtotal, tva_amount, total_amount) VALUES (5, 'FC-00005', 1, '2024-05-02', 2, 0.38, 3.38)");
  await db.execute("INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total, tva_rate) VALUES (5, 1, 1, 2, 2, 19)");
  await db.execute("INSERT INTO reglements (id, client_id, amount, payment_method, date, type) VALUES (7, 1, 150.5, 'cash', '2024-05-03', 'avance')");
  // Every invocation the page makes, by command, on the way to the real host.
  const real: Transport = host.transport;
  setTransport({
    send(cmd, args) {
      asked.push(cmd);
      return real.send(cmd, args);
    },
  });
});
afterAll(() => host.stop());
beforeEach(() => {
  asked = [];
  vi.mocked(generatePdf).mockReset();
});

function Preview({ kind, id }: { kind: PrintDocumentKind | null; id: number | null }) {
  return <DocumentPreviewDialog open onOpenChange={() => {}} kind={kind} id={id} />;
}

const enabled = (name: string) => waitFor(() => expect(screen.getByRole("button", { name })).toHaveProperty("disabled", false));

describe("DocumentPreviewDialog", () => {
  it("shows a receipt as one page, without measuring, and asks for no logo when no path is set", async () => {
    render(<Preview kind="reglement" id={7} />);
    await screen.findByTestId("payment-receipt");
    expect(screen.getAllByTestId("print-page")).toHaveLength(1);
    expect(screen.queryByTestId("measure-copy")).toBeNull();
    for (const name of ["Télécharger PDF", "Imprimer", "Envoyer par email"]) await enabled(name);
    expect(asked).not.toContain("read_image_as_data_url");
  });

  it("loads nothing for a null kind or id", async () => {
    // A load sends its first invocation as soon as its effect runs: one task after the render,
    // it has been sent, as the last step shows with both given.
    const rendered = async (preview: ReactElement) => {
      view.rerender(preview);
      await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    };
    const view = render(<Preview kind={null} id={null} />);
    await rendered(<Preview kind={null} id={5} />);
    expect(screen.getByText("Aperçu document")).toBeTruthy();
    await rendered(<Preview kind="facture-client" id={null} />);
    expect(asked).toEqual([]);
    expect(screen.queryByTestId("print-page")).toBeNull();
    await rendered(<Preview kind="facture-client" id={5} />);
    expect(asked).not.toEqual([]);
    await screen.findAllByTestId("print-page");
  });

  it("shows the not-found text in place of the pages", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    render(<Preview kind="facture-client" id={404} />);
    await screen.findByText("Facture introuvable");
    expect(screen.queryByTestId("print-page")).toBeNull();
    expect(screen.getByRole("button", { name: "Télécharger PDF" })).toHaveProperty("disabled", true);
  });

  it("reads the logo when a path is set and measures the pages of an invoice", async () => {
    await upsertCompanySetting("logo_path", "  /nowhere/logo.png ");
    vi.spyOn(console, "warn").mockImplementation(() => {});
    render(<Preview kind="facture-client" id={5} />);
    await screen.findAllByTestId("print-page");
    expect(asked).toContain("read_image_as_data_url");
    expect(screen.getByTestId("measure-copy").getAttribute("aria-hidden")).toBe("true");
    await upsertCompanySetting("logo_path", "");
  });

  it("drops a cancelled save silently and shows any other failure", async () => {
    vi.mocked(generatePdf).mockRejectedValueOnce("Enregistrement annulé").mockRejectedValueOnce("Chromium introuvable");
    vi.spyOn(console, "error").mockImplementation(() => {});
    const user = userEvent.setup();
    render(<Preview kind="facture-client" id={5} />);
    await enabled("Télécharger PDF");
    await user.click(screen.getByRole("button", { name: "Télécharger PDF" }));
    await enabled("Télécharger PDF");
    expect(screen.queryByText(/annulé/)).toBeNull();
    expect(vi.mocked(generatePdf).mock.calls[0][1]).toBe("Facture N° 00005.pdf");
    await user.click(screen.getByRole("button", { name: "Télécharger PDF" }));
    await screen.findByText("Chromium introuvable");
  });

  it("keeps the newer load's buttons when a PDF request of an earlier one ends", async () => {
    let finish: () => void = () => {};
    vi.mocked(generatePdf).mockImplementationOnce(() => new Promise<void>((resolve) => (finish = resolve)));
    const user = userEvent.setup();
    const { rerender } = render(<Preview kind="facture-client" id={5} />);
    await enabled("Télécharger PDF");
    await user.click(screen.getByRole("button", { name: "Télécharger PDF" }));
    await screen.findByRole("button", { name: "Génération PDF…" });
    rerender(<Preview kind="reglement" id={7} />);
    await screen.findByTestId("payment-receipt");
    await enabled("Télécharger PDF");
    finish();
    await enabled("Imprimer");
    expect(screen.queryByRole("button", { name: "Génération PDF…" })).toBeNull();
  });
});
