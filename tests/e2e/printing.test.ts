// The print preview in real Chromium against the real host: the stock history's eye, the PDF
// through the scripted save dialog (checked with pdfinfo / pdftotext), printing, and sending by
// e-mail to the loopback SMTP peer. One host, one browser and one SMTP peer for every journey.
import { execFileSync } from "node:child_process";
import { existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { createStockMovementGroup } from "../../ui/articles/services/stockGroups";
import { upsertCompanySetting } from "../../ui/data/companySettings";
import { initDatabase } from "../../ui/data/init";
import { invoke } from "../../ui/host/invoke";
import { amountInFrenchWords } from "../../ui/printing/amountInWords";
import { printTimeoutMs } from "../../ui/printing/printHtml";
import { openApp, unlockApp } from "../support/browser";
import { openJourneyPage, startJourney, type Journey } from "../support/journey";
import { startSmtpPeer, type SmtpPeer } from "../support/smtp";

const SENDER = `compta.${process.pid}.${Date.now()}@velmora.test`;
// Typed with the provider's blanks; the host stores it without them.
const PASSWORD = "abcd efgh ijkl mnop";

let journey: Journey;
let smtp: SmtpPeer;

// Invoice id → number of lines; 99 has long designations that wrap over several lines.
const INVOICES: Record<number, number> = { 15: 15, 16: 16, 40: 40, 54: 54, 99: 18 };
const LONG_NAME = "Désignation très longue qui passe sur plusieurs lignes du tableau ".repeat(3);
// A stock entry's note of 2,000 characters, its end marked so that a cut shows.
const LONG_NOTE = `${"Colis reçus abîmés, mis de côté pour le retour au fournisseur. ".repeat(32).slice(0, 1993)} ZZFIN.`;
let longNoteGroup = 0;

async function seed() {
  const db = await initDatabase();
  await upsertCompanySetting("societe", "Velmora Test SARL");
  await upsertCompanySetting("email", SENDER);
  await upsertCompanySetting("tax_id", "1234567/A/M/000");
  await upsertCompanySetting("phone", "71 000 000");
  await db.execute("INSERT INTO clients (id, societe, nom, ville, email) VALUES (1, 'Client Nord', 'Sami', 'Tunis', 'client@nord.tn')");
  for (let p = 1; p <= 60; p++) {
    await db.execute("INSERT INTO products (id, name, barcode, buy_price, sell_price) VALUES (?, ?, ?, 1, 2)", [
      p,
      p > 40 ? `${LONG_NAME}${p}` : `Article ${p}`,
      `B${String(p).padStart(4, "0")}`,
    ]);
  }
  for (const [id, count] of Object.entries(INVOICES)) {
    const total = count * 2;
    await db.execute(
      "INSERT INTO invoices (id, document_number, client_id, date, subtotal, tva_amount, timbre_fiscal, total_amount) " +
        "VALUES (?, ?, 1, '2024-05-02', ?, ?, 1, ?)",
      [Number(id), `FC-000${id}`, total, total * 0.19, total * 1.19 + 1],
    );
    for (let line = 0; line < count; line++) {
      const product = Number(id) === 99 ? 41 + (line % 20) : 1 + (line % 40);
      await db.execute(
        "INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total, tva_rate) VALUES (?, ?, 1, 2, 2, 19)",
        [Number(id), product],
      );
    }
  }
  await db.execute(
    "INSERT INTO fournisseurs (id, societe, address, identifiant, phone) VALUES (1, 'Fournisseur Sud', 'Sfax', '7654321B', '74 000 000')",
  );
  await db.execute(
    "INSERT INTO supplier_invoices (id, document_number, fournisseur_id, date, subtotal, tva_amount, total_amount) " +
      "VALUES (1, 'FF-0001', 1, '2024-05-02', 2, 0.38, 2.38)",
  );
  await db.execute(
    "INSERT INTO supplier_invoice_items (supplier_invoice_id, product_id, quantity, unit_price, total, tva_rate) VALUES (1, 1, 1, 2, 2, 19)",
  );
  await createStockMovementGroup({
    type: "IN",
    source: "achat",
    created_at: "2024-05-03 10:00:00",
    lines: [
      { product_id: 1, is_consumable: false, quantity: 2 },
      { product_id: 2, is_consumable: false, quantity: 3 },
    ],
  });
  // Older than the entry above, so that the history still lists that one first.
  longNoteGroup = await createStockMovementGroup({
    type: "IN",
    source: "achat",
    created_at: "2024-05-01 10:00:00",
    notes: LONG_NOTE,
    lines: [1, 2, 3].map((product_id) => ({ product_id, is_consumable: false, quantity: 1 })),
  });
  // A one-line invoice and credit note, for the wide logo.
  await db.execute(
    "INSERT INTO invoices (id, document_number, client_id, date, subtotal, tva_amount, timbre_fiscal, total_amount) " +
      "VALUES (1, 'FC-00001', 1, '2024-05-02', 2, 0.38, 1, 3.38)",
  );
  await db.execute("INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total, tva_rate) VALUES (1, 1, 1, 2, 2, 19)");
  await db.execute(
    "INSERT INTO credit_notes (id, document_number, client_id, invoice_id, date, amount, subtotal, tva_amount, total_amount) " +
      "VALUES (1, 'FA-00001', 1, 1, '2024-05-03', 2.38, 2, 0.38, 2.38)",
  );
  await db.execute("INSERT INTO credit_note_items (credit_note_id, product_id, quantity, unit_price, total, tva_rate) VALUES (1, 1, 1, 2, 2, 19)");
  // The largest totals the amount fields take.
  await db.execute(
    "INSERT INTO invoices (id, document_number, client_id, date, subtotal, tva_amount, timbre_fiscal, total_amount) " +
      "VALUES (2, 'FC-00002', 1, '2024-05-02', 999999999.999, 1189998000.001, 1, 2189998001)",
  );
  await db.execute("INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total, tva_rate) VALUES (2, 1, 1, 2, 2, 19)");
  // An advance on a sales order of 21 items: its receipt.
  await db.execute("INSERT INTO sales_orders (id, document_number, client_id, date, total_amount) VALUES (1, 'BC-00001', 1, '2024-05-01', 49.98)");
  for (let item = 1; item <= 21; item++) {
    await db.execute(
      "INSERT INTO sales_order_items (sales_order_id, product_id, quantity, unit_price, total, tva_rate) VALUES (1, ?, 1, 2, 2, 19)",
      [item],
    );
  }
  await db.execute(
    "INSERT INTO reglements (id, client_id, amount, date, payment_method, type, sales_order_id) VALUES (1, 1, 49.98, '2024-05-04', 'cash', 'avance', 1)",
  );
  await invoke("email_save_config", { email: SENDER, host: "localhost", port: smtp.port("tls"), security: "ssl" });
  await invoke("email_save_password", { email: SENDER, password: PASSWORD });
  return db;
}

beforeAll(async () => {
  smtp = await startSmtpPeer(SENDER, PASSWORD.replaceAll(" ", ""));
  journey = await startJourney("tests/e2e/pages/printing.tsx", { env: { SSL_CERT_FILE: smtp.ca } });
  await seed();
});

afterAll(async () => {
  await journey?.stop();
  await smtp?.stop();
});

function answerSaveDialog(path: string | null) {
  journey.answer({ dialog: "save", answer: path });
}

async function waitForFile(path: string) {
  await expect.poll(() => existsSync(path), { timeout: 20000 }).toBe(true);
}

function pdfInfo(path: string): { pages: number; size: string } {
  const text = execFileSync("pdfinfo", [path], { encoding: "utf8" });
  return { pages: Number(/Pages:\s+(\d+)/.exec(text)?.[1]), size: /Page size:\s+(.*)/.exec(text)?.[1] ?? "" };
}

const pdfText = (path: string) => execFileSync("pdftotext", ["-layout", path, "-"], { encoding: "utf8" });
// The fonts a PDF embeds, by name without their subset prefix, sorted.
const pdfFontNames = (path: string) =>
  [
    ...new Set(
      execFileSync("pdffonts", [path], { encoding: "utf8" })
        .split("\n")
        .slice(2)
        .filter((line) => line.trim() !== "")
        .map((line) => line.split(/\s+/)[0].replace(/^[A-Z]{6}\+/, "")),
    ),
  ].sort();

// The HTML of the last generate_pdf invocation the page posted.
function captureGeneratePdf(page: Page): () => string {
  let html = "";
  page.on("request", (request) => {
    if (!request.url().endsWith("/__velmora/invoke")) return;
    const body = request.postData() ?? "";
    if (body.includes('"cmd":"generate_pdf"')) html = (JSON.parse(body) as { args: { html: string } }).args.html;
  });
  return () => html;
}

describe("the print preview", () => {
  let page: Page;
  let errors: string[];

  beforeAll(async () => {
    ({ page, errors } = await openJourneyPage(journey, "/__test/printing.html"));
    await page.waitForFunction(() => "showPreview" in window);
  });

  async function show(kind: string, id: number) {
    await page.evaluate(([k, i]) => (window as unknown as { showPreview: (k: string, i: number) => void }).showPreview(k, i), [
      kind,
      id,
    ] as const);
    await page.getByRole("button", { name: "Télécharger PDF" }).and(page.locator(":enabled")).waitFor();
  }

  // Saves the shown document as a PDF; the preview's pages are counted once it is saved.
  async function savePdf(name: string) {
    const out = join(journey.host.home, `${name}.pdf`);
    answerSaveDialog(out);
    await page.getByRole("button", { name: "Télécharger PDF" }).click();
    await waitForFile(out);
    await page.getByRole("button", { name: "Télécharger PDF" }).and(page.locator(":enabled")).waitFor();
    return { out, previewPages: await page.getByTestId("print-page").count(), info: pdfInfo(out) };
  }

  it.each(Object.entries(INVOICES).map(([id, lines]) => [Number(id), lines]))(
    "saves invoice %i (%i lines) as a PDF of A4 pages matching the preview",
    async (id) => {
      await show("facture-client", id);
      const { out, previewPages, info } = await savePdf(`facture-${id}`);
      expect(info.size).toMatch(/ pts \(A4\)$/);
      expect(info.pages).toBe(previewPages);
      const text = pdfText(out).replace(/\s+/g, " ");
      expect(text).toContain(`000${id}`);
      expect(text).toContain("Total TTC :");
      expect(text).toContain(amountInFrenchWords(id === 99 ? 18 * 2 * 1.19 + 1 : INVOICES[id] * 2 * 1.19 + 1));
      await page.keyboard.press("Escape");
    },
  );

  it("prints each party's tax id and telephone in a supplier invoice's header apart from their labels", async () => {
    await show("facture-fournisseur", 1);
    const { out } = await savePdf("facture-fournisseur-1");
    const text = pdfText(out);
    for (const row of [/MF\s+7654321B/, /Téléphone\s+74 000 000/, /MF\s+1234567\/A\/M\/000/, /Téléphone\s+71 000 000/]) expect(text).toMatch(row);
    expect(text).not.toMatch(/MF\S|Téléphone\S/);
    await page.keyboard.press("Escape");
  });

  it("proposes the file name, drops a cancelled save silently and gives the buttons back after printing", async () => {
    await show("facture-client", 15);
    answerSaveDialog(null);
    await page.getByRole("button", { name: "Télécharger PDF" }).click();
    await page.getByRole("button", { name: "Télécharger PDF" }).and(page.locator(":enabled")).waitFor();
    expect(journey.lastDialog()?.defaultPath).toBe("Facture N° 00015.pdf");
    expect(await page.locator(".text-destructive").count()).toBe(0);

    // The buttons come back when the frame's "afterprint" arrives, not at the 120 s fallback: the
    // page counts its fallback timers that were set and those that fired.
    await page.evaluate((fallbackMs) => {
      const setTimer = window.setTimeout;
      const fallbacks = { set: 0, fired: 0, restore: () => void (window.setTimeout = setTimer) };
      (window as unknown as { printFallbacks: typeof fallbacks }).printFallbacks = fallbacks;
      window.setTimeout = ((handler: TimerHandler, ms?: number, ...rest: unknown[]) => {
        if (ms !== fallbackMs || typeof handler !== "function") return setTimer(handler, ms, ...rest);
        fallbacks.set++;
        return setTimer(() => {
          fallbacks.fired++;
          (handler as (...values: unknown[]) => void)(...rest);
        }, ms);
      }) as typeof window.setTimeout;
    }, printTimeoutMs);
    await page.getByRole("button", { name: "Imprimer" }).click();
    await page.getByRole("button", { name: "Imprimer" }).and(page.locator(":enabled")).waitFor({ timeout: 60_000 });
    const fallbacks = await page.evaluate(() => {
      const { set, fired, restore } = (window as unknown as { printFallbacks: { set: number; fired: number; restore: () => void } }).printFallbacks;
      restore();
      return { set, fired };
    });
    expect(fallbacks).toEqual({ set: 1, fired: 0 });
    await page.keyboard.press("Escape");
  });

  it("sends the PDF by e-mail under its file name and refuses a bad address", async () => {
    await show("facture-client", 16);
    await page.getByRole("button", { name: "Envoyer par email" }).click();
    const dialog = page.getByRole("dialog", { name: "Envoyer par email" });
    await expect.poll(() => dialog.getByLabel("À").inputValue()).toBe("client@nord.tn");
    await dialog.getByLabel("Cc (optionnel)").fill("pas-une-adresse");
    await dialog.getByRole("button", { name: "Envoyer" }).click();
    await dialog.getByText("Adresse email invalide : pas-une-adresse").waitFor();
    expect(smtp.messages()).toEqual([]);

    await dialog.getByLabel("Cc (optionnel)").fill("");
    await dialog.getByLabel("À").fill("a@client.tn; b@client.tn");
    await dialog.getByRole("button", { name: "Envoyer" }).click();
    // The conversion and the sending end with the success line or the host's message.
    const outcome = dialog.getByRole("alert").or(dialog.getByText(/^Email envoyé à/));
    await expect.poll(() => outcome.allTextContents(), { timeout: 90000 }).toEqual(["Email envoyé à a@client.tn, b@client.tn."]);
    const [message] = smtp.messages();
    expect(message.to).toEqual(["a@client.tn", "b@client.tn"]);
    expect(message.subject).toBe("Facture N° 00016 - Velmora Test SARL");
    const pdf = message.parts.find((part) => part.type === "application/pdf");
    expect(pdf?.filename).toBe("Facture N° 00016.pdf");
    expect(Buffer.from(pdf!.bytes, "base64").subarray(0, 5).toString()).toBe("%PDF-");
    // The dialog's own button, before the corner one of the same name.
    await dialog.getByRole("button", { name: "Fermer" }).first().click();
    await page.keyboard.press("Escape");
    expect(errors).toEqual([]);
  });

  const shippedFonts = ["DejaVuSans", "DejaVuSans-Bold"];
  it.each<[string, string, () => number, number, RegExp[], string[]]>([
    // A receipt is never split: its 21 items, amount and signature line hold on its one page; its
    // order number is in the shipped monospaced face.
    ["a receipt of 21 items", "reglement", () => 1, 1, [/Article 21/, /49\.980 TND/, /Cachet et signature de l'entreprise/], [...shippedFonts, "DejaVuSansMono"]],
    // The note is whole in the title block of the first page, taller than a sheet on its own.
    ["a stock entry with a note of 2,000 characters", "entree-stock", () => longNoteGroup, 2, [/ZZFIN\./, /Nombre d'articles : 3/], shippedFonts],
    ["an invoice of the largest totals", "facture-client", () => 2, 1, [/Total HT :\s+999999999\.999\n/, /Total TTC :\s+2189998001\.000\n/], shippedFonts],
  ])("prints %s on the pages its preview shows, nothing cut, in the shipped faces", async (name, kind, id, pages, texts, fonts) => {
    await show(kind, id());
    const { out, previewPages, info } = await savePdf(name);
    expect(info.pages).toBe(previewPages);
    expect(previewPages).toBe(pages);
    const text = pdfText(out);
    for (const expected of texts) expect(text).toMatch(expected);
    expect(pdfFontNames(out)).toEqual(fonts);
    await page.keyboard.press("Escape");
  });

  it("prints a wide logo beside a wrapping company identity on the pages the preview shows, run after run", async () => {
    const setting = (key: string, value: string) =>
      page.evaluate(([k, v]) => (window as unknown as { setCompanySetting: (k: string, v: string) => Promise<void> }).setCompanySetting(k, v), [
        key,
        value,
      ] as const);
    await setting("societe", "Société Méditerranéenne de Distribution et de Commerce Général");
    await setting("location_line_1", "Zone industrielle de la Charguia II, rue de l'Artisanat, lot numéro 145");
    await setting("location_line_2", "2035 Tunis Carthage, Tunisie — Dépôt central et bureaux administratifs");
    try {
      for (let run = 1; run <= 3; run++) {
        for (const kind of ["facture-client", "facture-avoir"]) {
          // A logo of 4000 × 60 pixels never shown before, so that the page has to decode it.
          const logo = join(journey.host.home, `logo-${run}-${kind}.png`);
          const png = await page.evaluate((mark) => {
            const canvas = document.createElement("canvas");
            canvas.width = 4000;
            canvas.height = 60;
            const context = canvas.getContext("2d")!;
            context.fillStyle = "rgb(29 78 216)";
            context.fillRect(0, 0, 4000, 60);
            context.clearRect(mark, 0, 1, 1);
            return canvas.toDataURL("image/png").split(",")[1];
          }, run * 10 + kind.length);
          writeFileSync(logo, Buffer.from(png, "base64"));
          await setting("logo_path", logo);
          await show(kind, 1);
          // The identity beside the logo keeps to its column, the long e-mail address broken.
          const identity = await page.evaluate(() => {
            const column = document.querySelector('[data-testid="print-area"] img[alt="Logo"]')!.closest(".grid")!.firstElementChild!;
            return { width: column.clientWidth, content: column.scrollWidth };
          });
          expect(identity.content).toBe(identity.width);
          const { out, previewPages, info } = await savePdf(`logo-${run}-${kind}`);
          expect([info.pages, previewPages]).toEqual([1, 1]);
          expect(pdfText(out)).toMatch(/Signature et cachet/);
          await page.keyboard.press("Escape");
        }
      }
    } finally {
      await setting("logo_path", "");
      await setting("societe", "Velmora Test SARL");
      await setting("location_line_1", "");
      await setting("location_line_2", "");
    }
    expect(errors).toEqual([]);
  });
});

it("opens a stock entry from the history's eye in the application, drawn in the shipped font, and carries its style sheet and the font's faces into the PDF", async () => {
  const { page, errors } = await openApp(journey.browser, journey.host.url);
  const generated = captureGeneratePdf(page);
  await unlockApp(page);
  await page.locator("aside").getByRole("button", { name: "Article", exact: true }).first().click();
  await page.getByRole("button", { name: "Voir mouvements" }).click();
  await page.getByRole("button", { name: "Voir / imprimer / télécharger" }).first().click();
  const preview = page.getByRole("dialog", { name: "Bon d'entrée" });
  await preview.getByTestId("print-page").first().waitFor();
  expect(await preview.getByTestId("print-page").first().textContent()).toContain("Bon d'entréeN°00001");
  // The preview names the shipped font first and has its faces, loaded from the executable.
  await expect
    .poll(() =>
      page.evaluate(() => ({
        family: getComputedStyle(document.querySelector('[data-testid="print-area"]')!).fontFamily.split(",")[0],
        loaded: Array.from(document.fonts, (face) => `${face.family.replaceAll('"', "")} ${face.style} ${face.weight} ${face.status}`)
          .filter((face) => face.endsWith(" loaded"))
          .sort(),
      })),
    )
    .toEqual({
      family: '"DejaVu Sans"',
      loaded: ["DejaVu Sans Mono normal 400 loaded", "DejaVu Sans italic 400 loaded", "DejaVu Sans normal 400 loaded", "DejaVu Sans normal 700 loaded"],
    });

  const out = join(journey.host.home, "entree.pdf");
  answerSaveDialog(out);
  await preview.getByRole("button", { name: "Télécharger PDF" }).click();
  await waitForFile(out);
  expect(pdfInfo(out).pages).toBe(1);
  const html = generated();
  const link = /<link rel="stylesheet" href="data:text\/css;charset=utf-8;base64,([^"]+)"\/>/.exec(html);
  expect(link).not.toBeNull();
  expect(Buffer.from(link![1], "base64").toString("utf8")).toContain(".print-page");
  expect(html.match(/@font-face\{font-family:"DejaVu Sans";[^}]*src:url\(data:font\/woff2;base64,/g)).toHaveLength(3);
  // Its letters are the font's, embedded as text: its figures can be found.
  const fonts = execFileSync("pdffonts", [out], { encoding: "utf8" }).split("\n").slice(2).filter((line) => line.trim() !== "");
  expect(fonts.length).toBeGreaterThan(0);
  for (const font of fonts) expect(font).toMatch(/^[A-Z]{6}\+DejaVuSans(-Bold)?\s+CID TrueType\s/);
  // The history's monospaced text is in the shipped monospaced face too.
  expect(await page.evaluate(() => getComputedStyle(document.querySelector(".font-mono")!).fontFamily.split(",")[0])).toBe('"DejaVu Sans Mono"');
  expect(pdfText(out)).toMatch(/Nombre d'articles : 2/);
  expect(errors).toEqual([]);
});
