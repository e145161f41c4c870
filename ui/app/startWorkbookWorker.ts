// Starts the workbook worker, whose whole script (builders and ExcelJS) this chunk carries; it is
// loaded with the first export. Inside the window, WebKitGTK refuses a worker from the application's
// own scheme or from a blob: address ("The operation is insecure"), so the script starts from a
// data: address there, an opaque origin that can reach nothing; in browser mode it starts from a
// blob: address of the page's own origin.
import WorkbookWorker from "./workbook.worker?worker&inline";

export function startWorkbookWorker(): Worker {
  return new WorkbookWorker({ name: "classeur" });
}
