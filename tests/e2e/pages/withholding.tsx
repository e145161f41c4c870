// A test page on the host's origin: the withholding declaration dialog alone, over the real main
// database, opened on the invoice the journey names.
import { useEffect, useState } from "react";
import { WithholdingDeclarationDialog } from "../../../ui/purchasing/withholding/WithholdingDeclarationDialog";
import { exposeOnWindow, mountTestPage } from "./testPageRoot";

type Invoice = { id: number; document_number: string };

function WithholdingTestPage() {
  const [invoice, setInvoice] = useState<Invoice>({ id: 0, document_number: "" });
  const [open, setOpen] = useState(false);
  useEffect(() => {
    exposeOnWindow({
      openWithholding: (next: Invoice) => {
        setInvoice(next);
        setOpen(true);
      },
    });
  }, []);
  return (
    <>
      <p id="state">{open ? "ouvert" : "fermé"}</p>
      <WithholdingDeclarationDialog open={open} onOpenChange={setOpen} invoice={invoice} />
    </>
  );
}

mountTestPage(<WithholdingTestPage />);
