// The document's HTML saved as a PDF. In the window the host's PDF command shows the save dialog
// (proposing `filename`), converts and writes the file; a cancelled dialog rejects with a text
// holding "annulé". In browser mode the host converts and the browser downloads the PDF under
// `filename`.
import { downloadFile } from "../host/download";
import { hostFace, invoke } from "../host/invoke";

export async function generatePdf(html: string, filename: string): Promise<void> {
  if ((await hostFace()) === "browser") {
    downloadFile(filename, await invoke("render_pdf", { html }), "application/pdf");
    return;
  }
  await invoke("generate_pdf", { html, filename });
}
