// The one place from which a printable document is seen, printed, saved as PDF or sent by e-mail.
//
// Props (stable; every page that prints opens it this way):
//   open          whether the dialog is shown
//   onOpenChange  called with false when the user closes it (the page then clears its selection)
//   kind          the PrintDocumentKind to load ("facture-client", "reglement", ...), or null
//   id            the record id (for "reglement" the payment id), or null
// With a null kind or id nothing loads and no page shows. The sender, recipient, subject, message
// and attachment name of "Envoyer par email" are derived here from the company and the document.
import { useCallback, useMemo, useState } from "react";
import { Button, Dialog, DialogContent, DialogHeader, DialogTitle } from "../../kit";
import { companyEmailAddress, type CompanySettings } from "../../data/companySettings";
import { SendByEmailDialog } from "../../mail/SendByEmailDialog";
import { DocumentHeader } from "../layout/DocumentHeader";
import { MeasuredBlocks } from "../layout/MeasuredBlocks";
import { PaymentReceipt } from "../layout/PaymentReceipt";
import { PageBody, PrintPage, printPageClass } from "../layout/PrintPage";
import { generatePdf } from "../generatePdf";
import { formatPrintDate, stripDocumentPrefix } from "../printHelpers";
import { buildPrintHtml, pdfFileName, previewPrintCss, printHtmlInHiddenFrame } from "../printHtml";
import type { PrintDocument, PrintDocumentKind } from "../printDocument";
import { usePageSplit } from "./usePageSplit";
import { usePreviewDocument } from "./usePreviewDocument";
import { failureText } from "../../host/failureText";

export interface DocumentPreviewDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  kind: PrintDocumentKind | null;
  id: number | null;
}

export function documentHasRemise(doc: PrintDocument | null): boolean {
  return doc?.lines.some((line) => (Number(line.remise ?? 0) || 0) > 0) ?? false;
}

export function documentReference(doc: PrintDocument): string {
  return `${doc.title} N° ${stripDocumentPrefix(doc.document_number)}`;
}

export interface PreviewEmailDefaults {
  senderEmail: string;
  senderName: string;
  defaultTo: string;
  defaultSubject: string;
  defaultBody: string;
}

export function previewEmailDefaults(company: CompanySettings, doc: PrintDocument): PreviewEmailDefaults {
  const companyName = company.societe.trim();
  const reference = documentReference(doc);
  return {
    senderEmail: companyEmailAddress(company).trim(),
    senderName: companyName,
    defaultTo: (doc.client.email ?? "").trim(),
    defaultSubject: companyName ? `${reference} - ${companyName}` : reference,
    defaultBody: [
      "Bonjour,",
      "",
      `Veuillez trouver ci-joint ${reference} du ${formatPrintDate(doc.date)}.`,
      "",
      "Cordialement,",
      companyName,
    ].join("\n"),
  };
}

export function DocumentPreviewDialog({ open, onOpenChange, kind, id }: DocumentPreviewDialogProps) {
  const [generatingPdf, setGeneratingPdf] = useState(false);
  const [printing, setPrinting] = useState(false);
  const [pdfError, setPdfError] = useState("");
  const [emailOpen, setEmailOpen] = useState(false);

  const onNewGeneration = useCallback(() => {
    setGeneratingPdf(false);
    setPrinting(false);
    setPdfError("");
    setEmailOpen(false);
  }, []);
  const { company, document: doc, logo, loading, loadError, generation } = usePreviewDocument(open, kind, id, onNewGeneration);

  const receipt = kind === "reglement";
  const hasRemise = useMemo(() => documentHasRemise(doc), [doc]);
  const { pages, rowLines, measureRef, printAreaRef, settle } = usePageSplit({ open, company, doc, kind, logo, hasRemise });

  const busy = loading || generatingPdf || printing;
  const title = doc?.title ?? "Aperçu document";

  // The print HTML of the pages once every image is laid out and the split measured on it.
  const settledPrintHtml = useCallback(
    async (area: HTMLDivElement) => {
      await settle();
      return buildPrintHtml(area);
    },
    [settle],
  );

  const print = async () => {
    const area = printAreaRef.current;
    if (!area || !doc) return;
    const started = generation.current;
    setPrinting(true);
    try {
      await printHtmlInHiddenFrame(await settledPrintHtml(area));
    } catch (error) {
      console.error("print:", error);
    } finally {
      if (generation.current === started) setPrinting(false);
    }
  };

  const downloadPdf = async () => {
    const area = printAreaRef.current;
    if (!area || !doc || !kind) return;
    const started = generation.current;
    setGeneratingPdf(true);
    setPdfError("");
    try {
      const html = await settledPrintHtml(area);
      await generatePdf(html, pdfFileName(kind, doc));
    } catch (error) {
      const message = failureText(error, "");
      // The user's cancellation of the save dialog is no failure.
      if (!message.toLowerCase().includes("annulé")) {
        console.error("generate_pdf:", error);
        if (generation.current === started) setPdfError(message || "Échec de la génération PDF");
      }
    } finally {
      if (generation.current === started) setGeneratingPdf(false);
    }
  };

  const getHtml = useCallback(async () => {
    const area = printAreaRef.current;
    if (!area) throw new Error("Document non prêt.");
    return settledPrintHtml(area);
  }, [printAreaRef, settledPrintHtml]);

  const email = company && doc ? previewEmailDefaults(company, doc) : null;

  return (
    <>
      <style>{previewPrintCss}</style>
      <Dialog open={open} onOpenChange={onOpenChange}>
        <DialogContent
          aria-describedby={undefined}
          className="flex max-w-[1100px] flex-col gap-0 overflow-hidden p-0"
        >
          <DialogHeader className="border-b bg-white px-5 py-4 pr-12 print:hidden">
            <div className="flex flex-wrap items-center justify-between gap-2">
              <DialogTitle className="text-base">{title}</DialogTitle>
              <div className="flex flex-wrap gap-2">
                <Button variant="outline" disabled={!doc || busy} onClick={() => void downloadPdf()}>
                  {generatingPdf ? "Génération PDF…" : "Télécharger PDF"}
                </Button>
                <Button variant="outline" disabled={!doc || busy} onClick={() => void print()}>
                  {printing ? "Impression…" : "Imprimer"}
                </Button>
                <Button variant="outline" disabled={!doc || !company || busy} onClick={() => setEmailOpen(true)}>
                  Envoyer par email
                </Button>
              </div>
            </div>
            {pdfError ? <p className="text-sm text-destructive">{pdfError}</p> : null}
          </DialogHeader>
          {/* Focusable, so that the keyboard scrolls the pages. */}
          <div
            tabIndex={0}
            role="region"
            aria-label="Pages du document"
            className="flex-1 overflow-auto bg-gray-100 p-4 focus-visible:outline focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-ring print:bg-white print:p-0"
          >
            {loading ? <p className="text-center text-muted-foreground">Chargement…</p> : null}
            {loadError ? <p className="text-center text-destructive">{loadError}</p> : null}
            {company && doc && kind ? (
              <>
                {receipt ? null : (
                  <div ref={measureRef}>
                    <MeasuredBlocks doc={doc} kind={kind} company={company} logoDataUrl={logo} hasRemise={hasRemise} />
                  </div>
                )}
                <div ref={printAreaRef} className="print-area mx-auto w-[210mm]" data-testid="print-area">
                  {receipt ? (
                    <div className={printPageClass} data-testid="print-page">
                      <PageBody>
                        <DocumentHeader company={company} logoSrc={logo} />
                        <PaymentReceipt doc={doc} />
                      </PageBody>
                    </div>
                  ) : (
                    pages.map((slice) => (
                      <PrintPage
                        key={slice.pageIndex}
                        pageSlice={slice}
                        doc={doc}
                        kind={kind}
                        company={company}
                        logoDataUrl={logo}
                        hasRemise={hasRemise}
                        rowLines={rowLines}
                      />
                    ))
                  )}
                </div>
              </>
            ) : null}
          </div>
        </DialogContent>
      </Dialog>
      {company && doc && kind && email ? (
        <SendByEmailDialog
          open={emailOpen}
          onOpenChange={setEmailOpen}
          senderEmail={email.senderEmail}
          senderName={email.senderName}
          defaultTo={email.defaultTo}
          defaultSubject={email.defaultSubject}
          defaultBody={email.defaultBody}
          filename={pdfFileName(kind, doc)}
          getHtml={getHtml}
        />
      ) : null}
    </>
  );
}
