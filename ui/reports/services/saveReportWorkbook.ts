// Saves workbook bytes where the user chooses in the host's save dialog.
import { save } from "../../host/dialog";
import { writeFile } from "../../host/fs";

// True once written; false when the user cancelled the dialog (nothing is written then).
export async function saveReportWorkbook(bytes: Uint8Array, fileName: string, title: string): Promise<boolean> {
  const path = await save({ title, defaultPath: fileName, filters: [{ name: "Classeur Excel", extensions: ["xlsx"] }] });
  if (!path) return false;
  await writeFile(path, bytes);
  return true;
}
