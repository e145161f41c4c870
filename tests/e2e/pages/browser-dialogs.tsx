// A test page on the host's origin for browser mode's dialogs: the settings page, the expenses'
// export dialog on a given period, the print preview and the withholding declaration, one at a
// time as the journey names it through `window.showView(view)`.
import { useEffect, useState } from "react";
import { WithholdingDeclarationDialog } from "../../../ui/purchasing/withholding/WithholdingDeclarationDialog";
import { DocumentPreviewDialog } from "../../../ui/printing/screens/DocumentPreviewDialog";
import { SettingsPage } from "../../../ui/settings/screens/SettingsPage";
import { ExpensesExportDialog } from "../../../ui/treasury/screens/expenses/ExpensesExportDialog";
import { exposeOnWindow, mountTestPage } from "./testPageRoot";

export type View =
  | { name: "settings" }
  | { name: "export"; from: string; to: string }
  | { name: "invoice"; id: number }
  | { name: "withholding"; id: number; number: string };

function BrowserDialogsPage() {
  const [view, setView] = useState<View | null>(null);
  useEffect(() => exposeOnWindow({ showView: setView }), []);
  const close = (open: boolean) => !open && setView(null);
  return (
    <>
      <p id="view">{view?.name ?? "aucune"}</p>
      {view?.name === "settings" && <SettingsPage />}
      {view?.name === "export" && <ExpensesExportDialog open onOpenChange={close} initialDateFrom={view.from} initialDateTo={view.to} />}
      {view?.name === "invoice" && <DocumentPreviewDialog open onOpenChange={close} kind="facture-client" id={view.id} />}
      {view?.name === "withholding" && (
        <WithholdingDeclarationDialog open onOpenChange={close} invoice={{ id: view.id, document_number: view.number }} />
      )}
    </>
  );
}

mountTestPage(<BrowserDialogsPage />, { accessButtons: true });
