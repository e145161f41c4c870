// A test page on the host's origin: the print preview over the real data layer, opened on the
// document that the journey names through `window.showPreview(kind, id)`.
import { useEffect, useState } from "react";
import { upsertCompanySetting } from "../../../ui/data/companySettings";
import type { PrintDocumentKind } from "../../../ui/printing/printDocument";
import { buildPrintHtml } from "../../../ui/printing/printHtml";
import { DocumentPreviewDialog } from "../../../ui/printing/screens/DocumentPreviewDialog";
import { exposeOnWindow, mountTestPage } from "./testPageRoot";

// The bench times the print HTML of the shown pages; journeys change the company (its logo) here,
// since the page owns the databases once it is open.
exposeOnWindow({ __printHtml: { buildPrintHtml }, setCompanySetting: upsertCompanySetting });

interface Shown {
  kind: PrintDocumentKind;
  id: number;
}

function PreviewPage() {
  const [shown, setShown] = useState<Shown | null>(null);
  useEffect(() => {
    exposeOnWindow({ showPreview: (kind: PrintDocumentKind, id: number) => setShown({ kind, id }) });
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

mountTestPage(<PreviewPage />);
