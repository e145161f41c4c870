// What the application starts besides the data layer, kept in one place: the services' hooks into
// each other, installed before the first render; the removal of what an interrupted save left and
// the automatic backup, started once the databases are open and judged whole (or the user chose to
// go on); and the one-time update check made after unlocking (the root reads only the status and
// the version of its answer).
import { setWorkbookBuilder, workerWorkbookBuilder } from "../data/excel/workbookWorker";
import { loadScript } from "../host/invoke";
import { installMessageBoxes } from "../kit/installMessageBoxes";
import { installCreditNoteHooks } from "../sales/services/creditNoteRefunds";
import { startAutoBackup } from "../settings/autoBackup";
import { checkForUpdate } from "../settings/services/updater";

export type UpdateCheckResult = { status: "available"; version: string } | { status: string };

export type UpdateCheck = () => Promise<UpdateCheckResult>;

export const UPDATE_CHECK: UpdateCheck | null = checkForUpdate;

// Returns at once; never fails towards the root.
export function startBackgroundServices(): void {
  // The stock services are a chunk of their own, loaded after the first paint.
  loadScript(() => import("../articles/services/stockGroups"))
    .then(({ tidyInterruptedStockSaves }) => tidyInterruptedStockSaves())
    .catch((error: unknown) => console.error("[stock] Interrupted saves not tidied:", error));
  startAutoBackup();
}

// The treasury calls the credit-note services through hooks (expense edits and deletions, payment
// changes that name a credit note); the host's dialogs show the kit's message box in browser mode;
// the exports build their workbooks in the workbook worker, whose script lists every builder.
export function installServiceHooks(): void {
  installCreditNoteHooks();
  installMessageBoxes();
  setWorkbookBuilder(workerWorkbookBuilder(async () => (await loadScript(() => import("./startWorkbookWorker"))).startWorkbookWorker()));
}
