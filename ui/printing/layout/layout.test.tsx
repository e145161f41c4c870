// @vitest-environment jsdom
import "../../../tests/support/dom";
import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { defaultCompanySettings, type CompanySettings } from "../../data/companySettings";
import { defaultRowsPerPage, paginateLines } from "../pagination";
import type { PrintDocument, PrintDocumentKind, PrintLine } from "../printDocument";
import { DocumentHeader } from "./DocumentHeader";
import { PaymentReceipt } from "./PaymentReceipt";
import { PrintPage } from "./PrintPage";
import { receiptPaymentMethodLabel } from "./receiptLabels";
import type { RowLines } from "./rowLines";

const company = (fields: Partial<CompanySettings> = {}): CompanySettings => ({
  ...defaultCompanySettings,
  societe: "Velmora SARL",
  ...fields,
});

const line = (n: number, fields: Partial<PrintLine> = {}): PrintLine => ({
  code: `C${n}`,
  designation: `Article ${n}`,
  quantity: 1,
  unit_price: 10,
  total: 10,
  tva_rate: 19,
  remise: 0,
  ...fields,
});

const doc = (fields: Partial<PrintDocument> = {}): PrintDocument => ({
  title: "Facture",
  document_number: "FC-00042",
  date: "2024-03-05",
  client: { id: 9, societe: "Sté Nour", ville: "Sfax", pays: "Tunisie", identifiant: "MF-1", email: null },
  lines: [line(1)],
  total_ht: 10,
  tva_amount: 1.9,
  total_ttc: 12.9,
  ...fields,
});

// Every page of the document, as the preview renders them.
function renderPages(kind: PrintDocumentKind, document: PrintDocument, settings = company(), logo: string | null = null) {
  const hasRemise = document.lines.some((l) => (l.remise ?? 0) > 0);
  const pages = paginateLines(document.lines, defaultRowsPerPage);
  return render(
    <div>
      {pages.map((slice) => (
        <PrintPage
          key={slice.pageIndex}
          pageSlice={slice}
          doc={document}
          kind={kind}
          company={settings}
          logoDataUrl={logo}
          hasRemise={hasRemise}
        />
      ))}
    </div>,
  );
}

const pageTexts = () => screen.getAllByTestId("print-page").map((page) => page.textContent ?? "");

describe("page layout", () => {
  it.each([
    ["on the third page only", 40, 3],
    ["nowhere", 40, null],
  ])("shows the discount column on every page or none: discount %s", (_, count, discounted) => {
    const lines = Array.from({ length: count }, (_, i) => line(i + 1, { remise: i + 1 === 40 && discounted ? 10 : 0 }));
    renderPages("facture-client", doc({ lines }));
    const headers = screen.getAllByRole("columnheader").filter((h) => h.textContent === "Remise %");
    expect(headers).toHaveLength(discounted ? 3 : 0);
    if (discounted) expect(pageTexts()[2]).toContain("10.00%");
  });

  it("heads with the logo form, the identity alone, or the supplier form without logo", () => {
    const { rerender } = render(<DocumentHeader company={company()} logoSrc="data:image/png;base64,AA==" />);
    expect(screen.getByAltText("Logo")).toBeTruthy();
    rerender(<DocumentHeader company={company()} logoSrc={null} />);
    expect(screen.queryByAltText("Logo")).toBeNull();
    rerender(
      <DocumentHeader
        company={company()}
        logoSrc="data:image/png;base64,AA=="
        kind="facture-fournisseur"
        supplier={{ societe: "Fournil", address: "", email: "", ville: "Sousse", pays: "TN", identifiant: "", num_tel: "" }}
      />,
    );
    expect(screen.queryByAltText("Logo")).toBeNull();
    expect(document.body.textContent).toContain("FournisseurFournilSousse TN");
  });

  it.each([
    [{ email: "", fax: "fax@velmora.tn" }, "Emailfax@velmora.tn"],
    [{ email: "", fax: "" }, null],
    [{ societe: "" }, "—"],
  ])("shows the company identity of %o", (fields, expected) => {
    render(<DocumentHeader company={company(fields)} logoSrc={null} />);
    const text = document.body.textContent ?? "";
    if (expected === null) expect(text).not.toContain("Email");
    else expect(text).toContain(expected);
  });

  it.each<[string, PrintDocumentKind, Partial<PrintDocument>, string[], string[]]>([
    ["an order without delivery date", "bon-commande", { title: "Bon de commande", delivery_date: null }, [], ["Date de livraison"]],
    ["an order with a delivery date", "bon-commande", { title: "Bon de commande", delivery_date: "2024-03-09" }, ["Date de livraison\u00a0\u00a009/03/2024"], []],
    ["a quotation", "devis", { title: "Devis", delivery_date: "2024-03-09" }, ["Offre valable jusqu'au", "Arrêté le présent devis à la somme de :", "Signature et cachet"], ["Date de livraison"]],
    ["an invoice of two delivery notes", "facture-client", { origin_number: "BL-1, BL-2", bl_date: "2024-03-01", timbre_fiscal: 1 }, ["BL-1, BL-2 du: 01/03/2024", "Timbre :1.000"], []],
    ["an invoice without delivery notes", "facture-client", { origin_number: null }, [], [" du: "]],
    ["a quotation's stamp", "devis", { title: "Devis", timbre_fiscal: 1 }, [], ["Timbre :"]],
    [
      "a credit note",
      "facture-avoir",
      { title: "Facture d'Avoir", avoir_info: { montant_utilise: 3, montant_rembourse: 2, montant_disponible: 7.9 } },
      ["Facture d'AvoirN°00042", "Montant utilisé (attaché) :3.000", "Montant remboursé :2.000", "Crédit disponible :7.900", "Ce document représente un crédit"],
      ["Arrêté"],
    ],
    ["a line taxed 18.6", "facture-client", { lines: [line(1, { tva_rate: 18.6, remise: 10 })] }, ["19%", "10.00%"], []],
    [
      "a stock entry without source and with notes",
      "entree-stock",
      { title: "Bon d'entrée", client: {}, stock_info: { source_label: "", warehouse: null, notes: "Réassort" }, lines: [line(1), line(2, { code: "" })] },
      ["Source :—", "Note :Réassort", "Nombre d'articles : 2", "—Article 2"],
      ["Total HT", "Entrepôt"],
    ],
  ])("lays out %s", (_, kind, fields, present, absent) => {
    renderPages(kind, doc(fields));
    const text = pageTexts().join("|");
    for (const piece of present) expect(text).toContain(piece);
    for (const piece of absent) expect(text).not.toContain(piece);
  });

  it("starts the second page with the continuation header only and ends the last with the count of the whole document", () => {
    const lines = Array.from({ length: 20 }, (_, i) => line(i + 1));
    renderPages("sortie-stock", doc({ title: "Bon de sortie", document_number: "SOR-00003", client: {}, lines, stock_info: { source_label: "Manuel", warehouse: null, notes: null } }));
    const [first, second] = pageTexts();
    expect(first).toContain("MOUVEMENT DE STOCK");
    expect(second.startsWith("Bon de sortie N° 00003— Suite (page 2)")).toBe(true);
    expect(second).not.toContain("MOUVEMENT DE STOCK");
    expect(second).toContain("Nombre d'articles : 20");
    expect(first).not.toContain("Signature et cachet");
  });
});

describe("measured row lines", () => {
  const designation = "Carton de douze bouteilles en verre teinté";
  const rowCells = () => screen.getAllByTestId("print-line").map((row) => Array.from(row.children) as HTMLElement[]);

  it("draws a cell as the lines it was measured with, each ended by a forced break, and one measured for another text as it is", () => {
    const lines = [line(1, { designation }), line(2, { designation })];
    const measured = new Map<PrintLine, RowLines>([
      [lines[0], [null, ["Carton de douze ", "bouteilles en verre ", "teinté"]]],
      [lines[1], [null, ["Carton de douze ", "bouteilles"]]],
    ]);
    const document = doc({ lines });
    const [slice] = paginateLines(document.lines, defaultRowsPerPage);
    render(
      <PrintPage pageSlice={slice} doc={document} kind="facture-client" company={company()} logoDataUrl={null} hasRemise={false} rowLines={(l) => measured.get(l)} />,
    );
    const [[code, kept], [, stale]] = rowCells();
    expect(kept.innerHTML).toBe("Carton de douze <br>bouteilles en verre <br>teinté");
    expect(kept.className).toContain("whitespace-nowrap");
    expect([code.innerHTML, code.className.includes("whitespace-nowrap")]).toEqual(["C1", false]);
    expect([stale.innerHTML, stale.className.includes("whitespace-nowrap")]).toEqual([designation, false]);
  });
});

describe("payment receipt", () => {
  const receipt = (info: Partial<NonNullable<PrintDocument["payment_info"]>>, client: PrintDocument["client"] = {}) =>
    doc({
      title: "Reçu de paiement",
      document_number: "REG 00007",
      lines: [],
      client: { societe: "Sté Nour", nom: "", ville: "Sfax", pays: "", num_tel: null, email: null, ...client },
      payment_info: { amount: 150.5, payment_method: "cash", invoice_number: null, order_number: null, type: "payment", notes: null, order_items: [], ...info },
    });

  it.each<[string, Partial<NonNullable<PrintDocument["payment_info"]>>, string[], string[]]>([
    ["an advance on an order", { type: "avance", order_number: "BC-00004", order_items: [{ product_name: "Vis", quantity: 2.5, unit_price: 4, total: 10 }] }, ["Type :Avance", "Bon de commande :BC-00004", "DÉTAILS DE LA COMMANDE", "Vis2.54.00010.000"], ["Facture :"]],
    ["an invoice's payment by cheque", { invoice_number: "FC-00001", payment_method: "check", order_items: [{ product_name: "Clou", quantity: 1, unit_price: 1, total: 1 }] }, ["Type :Règlement Facture", "Facture :FC-00001", "Chèque", "DÉTAILS DE LA COMMANDE"], []],
    ["an instrument's settlement by bill", { type: "impaye", payment_method: "traite" }, ["Règlement Facture", "Mode de paiement :traite"], ["DÉTAILS DE LA COMMANDE", "Facture :", "Bon de commande :"]],
  ])("prints %s", (_, info, present, absent) => {
    render(<PaymentReceipt doc={receipt(info)} />);
    const text = screen.getByTestId("payment-receipt").textContent ?? "";
    for (const piece of present) expect(text).toContain(piece);
    for (const piece of absent) expect(text).not.toContain(piece);
  });

  it("heads the number whole, prints the amount and keeps the town line without telephone or e-mail", () => {
    render(<PaymentReceipt doc={receipt({})} />);
    const text = screen.getByTestId("payment-receipt").textContent ?? "";
    expect(text).toContain("N° REG 00007");
    expect(text).toContain("150.500 TND");
    expect(text).toContain("Nom ou Raison Sociale : STÉ NOUR");
    expect(text).toContain("Gérant : —");
    expect(text).toContain("Ville : SFAX ");
    expect(text).not.toContain("Tél :");
    expect(text).not.toContain("Email :");
  });

  it.each([
    ["cash", "Espèces"],
    ["check", "Chèque"],
    ["transfer", "Virement"],
    ["traite", "traite"],
    ["avance", "avance"],
    ["avoir", "avoir"],
  ])("labels the method %s as %s", (method, label) => {
    expect(receiptPaymentMethodLabel(method)).toBe(label);
  });
});
