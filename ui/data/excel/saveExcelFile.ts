// The save step of every Excel export: the host's save dialog, then the bytes written where the
// user chose. The page always runs inside the host, so there is no download-link road.
import { save } from "../../host/dialog";
import { writeFile } from "../../host/fs";

// True once the file is written; false when the user cancelled the dialog (nothing written).
// A failing write passes on.
export async function saveExcelFile(bytes: Uint8Array, fileName: string, title: string): Promise<boolean> {
  const path = await save({ defaultPath: fileName, filters: [{ name: "Classeur Excel", extensions: ["xlsx"] }], title });
  if (!path) return false;
  await writeFile(path, bytes);
  return true;
}

// A text fit for a file name: the characters Windows forbids become blanks, runs of white space
// one blank, the ends trimmed.
export function fileNameSafeText(text: string): string {
  return text
    .replace(/[:\\/?*"<>|]/g, " ")
    .replace(/\s+/g, " ")
    .trim();
}
