// The host's PDF command: it shows the save dialog (proposing `filename`), converts the print HTML
// and writes the file. A cancelled dialog rejects with a text holding "annulé".
import { invoke } from "../host/invoke";

export async function generatePdf(html: string, filename: string): Promise<void> {
  await invoke("generate_pdf", { html, filename });
}
