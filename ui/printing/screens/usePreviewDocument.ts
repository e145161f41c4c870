// Loads what the preview shows: the company settings, then the logo (only when a path is set),
// then the document, one after the other. Every change of open, kind or id starts a new load
// generation; results and failures of an earlier generation are dropped unseen.
import { useEffect, useRef, useState, type RefObject } from "react";
import { loadCompanySettings, type CompanySettings } from "../../data/companySettings";
import { loadPrintDocument } from "../loadPrintDocument";
import { loadLogoDataUrl } from "../printHtml";
import type { PrintDocument, PrintDocumentKind } from "../printDocument";
import { failureText } from "../../host/failureText";

export interface PreviewDocumentState {
  company: CompanySettings | null;
  document: PrintDocument | null;
  logo: string | null;
  loading: boolean;
  loadError: string;
  // The current load generation; a print or PDF request compares it when it ends.
  generation: RefObject<number>;
}

export function usePreviewDocument(
  open: boolean,
  kind: PrintDocumentKind | null,
  id: number | null,
  onNewGeneration: () => void,
): PreviewDocumentState {
  const [company, setCompany] = useState<CompanySettings | null>(null);
  const [document, setDocument] = useState<PrintDocument | null>(null);
  const [logo, setLogo] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const [loadError, setLoadError] = useState("");
  const generation = useRef(0);
  const newGeneration = useRef(onNewGeneration);
  newGeneration.current = onNewGeneration;

  useEffect(() => {
    const current = ++generation.current;
    newGeneration.current();
    // What was loaded before stays in memory, unseen, while the dialog is closed.
    if (!open || kind === null || id === null) return;
    const isCurrent = () => generation.current === current;
    setLoading(true);
    setLoadError("");
    setDocument(null);
    setLogo(null);
    void (async () => {
      try {
        const settings = await loadCompanySettings();
        if (!isCurrent()) return;
        setCompany(settings);
        if (settings.logo_path !== "") {
          const dataUrl = await loadLogoDataUrl(settings.logo_path);
          if (!isCurrent()) return;
          setLogo(dataUrl);
        }
        const loaded = await loadPrintDocument(kind, id);
        if (!isCurrent()) return;
        setDocument(loaded);
      } catch (error) {
        if (!isCurrent()) return;
        console.error("Failed to load document preview:", error);
        setLoadError(failureText(error, "Erreur lors du chargement du document"));
      } finally {
        if (isCurrent()) setLoading(false);
      }
    })();
  }, [open, kind, id]);

  return { company, document, logo, loading, loadError, generation };
}
