// A test page on the host's origin: the withholding declaration dialog alone, over the real main
// database, opened on the invoice the journey names.
import { useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import "../../../ui/styles.css";
import { initDatabase } from "../../../ui/data/init";
import { getDatabase } from "../../../ui/data/handles";
import { WithholdingDeclarationDialog } from "../../../ui/purchasing/withholding/WithholdingDeclarationDialog";

type Invoice = { id: number; document_number: string };
const page = window as unknown as {
  openWithholding: (invoice: Invoice) => void;
  rows: (text: string, params?: unknown[]) => Promise<unknown[]>;
  execute: (text: string, params?: unknown[]) => Promise<unknown>;
};
page.rows = (text, params) => getDatabase().select(text, params);
page.execute = (text, params) => getDatabase().execute(text, params);

function WithholdingTestPage() {
  const [invoice, setInvoice] = useState<Invoice>({ id: 0, document_number: "" });
  const [open, setOpen] = useState(false);
  useEffect(() => {
    page.openWithholding = (next) => {
      setInvoice(next);
      setOpen(true);
    };
  }, []);
  return (
    <div>
      <p id="state">{open ? "ouvert" : "fermé"}</p>
      <WithholdingDeclarationDialog open={open} onOpenChange={setOpen} invoice={invoice} />
    </div>
  );
}

void initDatabase().then(() => createRoot(document.getElementById("root")!).render(<WithholdingTestPage />));
