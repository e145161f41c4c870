// Browser mode's way to save: the browser's own download of a file the page holds, under the name
// the save dialog would have proposed.
export function downloadFile(fileName: string, contents: Uint8Array | string, mimeType: string): void {
  const url = URL.createObjectURL(new Blob([contents as BlobPart], { type: mimeType }));
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.hidden = true;
  document.body.appendChild(link);
  link.click();
  link.remove();
  // The browser reads the file after the click returns; revoking at once may cut the download.
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}
