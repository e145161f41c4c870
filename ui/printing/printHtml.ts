// The print HTML: the previewed pages as one standalone document (style sheets, the font's faces
// and logo inline), the only form in which a document leaves the page, for printing, the PDF and
// the e-mail.
import { bytesToBase64 } from "../host/bytes";
import { readImageAsDataUrl } from "../settings/services/companyLogo";
import { documentFacesLoaded, documentFontCss, documentUsesMono } from "./documentFont";
import { sanitizeFileName, stripDocumentPrefix } from "./printHelpers";
import type { PrintDocument } from "./printDocument";

export const printDocumentCss =
  "@page{size:A4 portrait;margin:3mm}" +
  "html,body{margin:0;padding:0;background:white!important}" +
  "body{-webkit-print-color-adjust:exact;print-color-adjust:exact}" +
  ".print-area{box-sizing:border-box!important;width:210mm!important;max-width:210mm!important;margin:0 auto!important;" +
  "padding:0!important;min-height:0!important;max-height:none!important;overflow:visible!important;color:black!important;" +
  "font-size:13px!important;line-height:1.25!important;background:white!important}" +
  ".print-page{box-sizing:border-box!important;width:210mm!important;min-height:277mm!important;padding:8mm!important;" +
  "page-break-after:always!important;background:white!important}" +
  ".print-page:last-child{page-break-after:auto!important}";

export const previewPrintCss =
  "@media print{" +
  "@page{size:A4 portrait;margin:3mm}" +
  "body *{visibility:hidden!important}" +
  ".print-area,.print-area *{visibility:visible!important}" +
  ".print-area{position:static!important;width:210mm!important;min-height:0!important;max-height:none!important;" +
  "overflow:visible!important;padding:0!important;margin:0 auto!important;box-shadow:none!important;border:none!important;" +
  "-webkit-print-color-adjust:exact!important;print-color-adjust:exact!important}" +
  ".print-page{position:relative!important;width:210mm!important;min-height:277mm!important;padding:8mm!important;" +
  "margin:0!important;box-shadow:none!important;border:none!important;outline:none!important;page-break-after:always!important;overflow:visible!important}" +
  ".print-page:last-child{page-break-after:auto!important}" +
  ".print\\:hidden{display:none!important}" +
  "}";

// A style text longer than this as a data URL goes inline instead.
export const inlineStyleThreshold = 1_800_000;

export function cssDataUrl(css: string): string {
  return `data:text/css;charset=utf-8;base64,${bytesToBase64(new TextEncoder().encode(css))}`;
}

// The texts of the page's linked style sheets (fetched; a failure leaves that sheet out), then of
// its style elements, in document order.
export async function collectStylesheets(): Promise<string> {
  const texts: string[] = [];
  const links = Array.from(document.head.querySelectorAll<HTMLLinkElement>('link[rel="stylesheet"]'));
  for (const link of links) {
    const href = link.getAttribute("href");
    if (!href) continue;
    try {
      const response = await fetch(link.href);
      if (response.ok) texts.push(await response.text());
    } catch {
      // A sheet that cannot be read is left out.
    }
  }
  for (const style of Array.from(document.head.querySelectorAll("style"))) texts.push(style.textContent ?? "");
  return texts.join("\n");
}

// The on-screen gap, shadow and frame of the pages, which paper does not have.
const screenOnlyPageClasses = ["mb-4", "shadow-sm", "outline", "outline-1", "outline-black"];

export function clonePrintArea(area: Element): string {
  const copy = area.cloneNode(true) as Element;
  for (const page of Array.from(copy.querySelectorAll(".print-page"))) page.classList.remove(...screenOnlyPageClasses);
  return copy.outerHTML;
}

export async function buildPrintHtml(area: Element): Promise<string> {
  const [styles, fontFaces] = await Promise.all([collectStylesheets(), documentFontCss(documentUsesMono(area))]);
  const body = clonePrintArea(area);
  const url = cssDataUrl(styles);
  const sheets =
    url.length > inlineStyleThreshold
      ? `<style>${styles.replace(/<\/style/gi, "<\\/style")}</style>`
      : `<link rel="stylesheet" href="${url}"/>`;
  return (
    '<!DOCTYPE html><html lang="fr"><head><meta charset="utf-8"/>' +
    '<meta name="viewport" content="width=device-width, initial-scale=1"/>' +
    `<style>${fontFaces}</style><style>${printDocumentCss}</style>${sheets}</head><body>${body}</body></html>`
  );
}

export const printTimeoutMs = 120_000;
const settleMs = 400;

// Prints the HTML through an invisible frame, once its faces are loaded, and answers once printing
// is over: at the frame's "afterprint", when its print() returns (WebKitGTK fires no "afterprint"
// when the dialog is cancelled, but its print() returns once the dialog has closed), or after two
// minutes at most, whichever comes first; the ending runs once.
export function printHtmlInHiddenFrame(html: string): Promise<void> {
  const frame = document.createElement("iframe");
  frame.setAttribute("aria-hidden", "true");
  frame.setAttribute("style", "position:fixed;width:0;height:0;border:0;opacity:0;pointer-events:none;left:0;top:0");
  document.body.appendChild(frame);
  const view = frame.contentWindow;
  if (!view) {
    frame.remove();
    return Promise.reject(new Error("Print iframe unavailable"));
  }
  return new Promise<void>((resolve, reject) => {
    let ended = false;
    const end = () => {
      if (ended) return;
      ended = true;
      clearTimeout(timer);
      view.removeEventListener("afterprint", end);
      if (frame.isConnected) frame.remove();
      resolve();
    };
    view.addEventListener("afterprint", end);
    const timer = setTimeout(end, printTimeoutMs);

    const frameDocument = view.document;
    frameDocument.open();
    frameDocument.write(html);
    frameDocument.close();

    const print = () => {
      if (ended) return;
      try {
        view.focus();
        view.print();
      } catch (error) {
        ended = true;
        clearTimeout(timer);
        view.removeEventListener("afterprint", end);
        frame.remove();
        reject(error instanceof Error ? error : new Error(String(error)));
        return;
      }
      end();
    };
    // The frame's own faces (those of the print HTML) loaded first: an engine may print a text whose
    // face is still loading in another font, or leave it out. A face that fails prints in the fallback.
    const afterSettle = () => setTimeout(() => void documentFacesLoaded(frameDocument).then(print), settleMs);
    if (frameDocument.readyState === "complete") afterSettle();
    else frame.addEventListener("load", afterSettle, { once: true });
  });
}

// The company logo as a data URL read by the host, or null. Never fails.
export async function loadLogoDataUrl(logoPath: string | null | undefined): Promise<string | null> {
  const path = (logoPath ?? "").trim();
  if (path === "") return null;
  try {
    return await readImageAsDataUrl(path);
  } catch (error) {
    console.warn("read_image_as_data_url (logo) :", error);
  }
  // The second road would read the file through a local-file address of the page's bridge; this
  // host serves none, so no request is made and the pages print without logo.
  console.warn("Fallback fetch logo :", new Error("no local-file address in this host"));
  return null;
}

const fileTitles: Record<string, string> = {
  devis: "Devis N°",
  "bon-commande": "Bon de commande N°",
  "bon-livraison": "Bon de livraison N°",
  "facture-client": "Facture N°",
  "facture-fournisseur": "Facture fournisseur N°",
  "bon-commande-fournisseur": "Bon de commande fournisseur N°",
  "bon-reception": "Bon de réception N°",
  "facture-avoir": "Facture avoir N°",
  reglement: "Règlement N°",
  "entree-stock": "Bon d'entrée N°",
  "sortie-stock": "Bon de sortie N°",
};

// The proposed PDF file name: the kind's file title, the number made safe and without its prefix.
export function pdfFileName(kind: string, doc: Pick<PrintDocument, "document_number">): string {
  const number = stripDocumentPrefix(sanitizeFileName(doc.document_number));
  const title = Object.prototype.hasOwnProperty.call(fileTitles, kind) ? fileTitles[kind] : "Document";
  return `${title} ${number}.pdf`;
}
