// The save step of every Excel export: the host's save dialog then the bytes written where the
// user chose, or in browser mode the browser's download under the proposed name.
import { saveFile } from "../../host/dialog";

const XLSX_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// True once the file is written or handed to the browser; false when the user cancelled the dialog
// (nothing written). A failing write passes on.
export async function saveExcelFile(bytes: Uint8Array, fileName: string, title: string): Promise<boolean> {
  return saveFile(bytes, {
    defaultPath: fileName,
    filters: [{ name: "Classeur Excel", extensions: ["xlsx"] }],
    title,
    mimeType: XLSX_TYPE,
  });
}

// A text fit for a file name: the characters Windows forbids become blanks, runs of white space
// one blank, the ends trimmed.
export function fileNameSafeText(text: string): string {
  return text
    .replace(/[:\\/?*"<>|]/g, " ")
    .replace(/\s+/g, " ")
    .trim();
}
