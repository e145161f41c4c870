// A test page on the host's origin: the print preview over the real data layer, opened on the
// document that the journey names through `window.showPreview(kind, id)`.
import { useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import "../../../ui/styles.css";
import { initDatabase } from "../../../ui/data/init";
import type { PrintDocumentKind } from "../../../ui/printing/printDocument";
import { buildPrintHtml } from "../../../ui/printing/printHtml";
import { DocumentPreviewDialog } from "../../../ui/printing/screens/DocumentPreviewDialog";

// The bench times the print HTML of the shown pages.
(window as unknown as { __printHtml: { buildPrintHtml: typeof buildPrintHtml } }).__printHtml = { buildPrintHtml };

interface Shown {
  kind: PrintDocumentKind;
  id: number;
}

type PreviewWindow = { showPreview?: (kind: PrintDocumentKind, id: number) => void };

function PreviewPage() {
  const [shown, setShown] = useState<Shown | null>(null);
  useEffect(() => {
    (window as PreviewWindow).showPreview = (kind, id) => setShown({ kind, id });
  }, []);
  return (
    <DocumentPreviewDialog
      open={shown !== null}
      onOpenChange={(open) => {
        if (!open) setShown(null);
      }}
      kind={shown?.kind ?? null}
      id={shown?.id ?? null}
    />
  );
}

initDatabase().then(() => {
  createRoot(document.getElementById("root")!).render(<PreviewPage />);
});
