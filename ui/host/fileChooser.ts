// Browser mode's way to open a file: the browser's own file chooser. It runs from the user's click,
// as browsers require.
export interface ChosenFile {
  name: string;
  bytes: Uint8Array;
}

// The file the user picked, read whole, or null when the chooser was closed. `accept` is the
// chooser's filter (".png,.jpg").
export function chooseFileInBrowser(accept: string): Promise<ChosenFile | null> {
  return new Promise<File | null>((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = accept;
    input.hidden = true;
    const settle = (file: File | null) => {
      input.remove();
      resolve(file);
    };
    input.addEventListener("change", () => settle(input.files?.[0] ?? null), { once: true });
    input.addEventListener("cancel", () => settle(null), { once: true });
    document.body.appendChild(input);
    input.click();
  }).then(async (file) => (file ? { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) } : null));
}
