// The dialogs the page raises, with two faces (told by the host, ./invoke.ts). In the window they
// are the host's native dialogs ("dialog" service): file dialogs answer null when the user cancels,
// and a path picked there may then be written and read for the rest of the run. In browser mode
// the page answers them itself: message boxes in the page, the browser's downloads for a file to
// save, its file chooser for a file to open.
import { getName } from "./app";
import { downloadFile } from "./download";
import { chooseFileInBrowser } from "./fileChooser";
import { writeFile, writeTextFile } from "./fs";
import { hostFace, invoke } from "./invoke";
import { join } from "./path";

export interface DialogFilter {
  name: string;
  extensions: string[]; // without the dot: "xlsx"
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string; // a proposed file name, or an absolute path
  filters?: DialogFilter[];
}

export interface OpenDialogOptions extends SaveDialogOptions {
  directory?: boolean;
  multiple?: boolean;
}

export type MessageKind = "info" | "warning" | "error";

export interface MessageDialogOptions {
  title?: string;
  kind?: MessageKind;
  okButtonLabel?: string;
  cancelButtonLabel?: string;
}

// The host's save dialog (the window's face): the chosen path, or null.
export async function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke("plugin:dialog|save", { options });
}

// The host's open dialog (the window's face): the picked path or paths, or null.
export async function open(options: OpenDialogOptions & { multiple: true }): Promise<string[] | null>;
export async function open(options?: OpenDialogOptions & { multiple?: false }): Promise<string | null>;
export async function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke("plugin:dialog|open", { options });
}

type Buttons = "ok" | "okCancel" | "yesNo";

const HOST_COMMAND = { ok: "plugin:dialog|message", okCancel: "plugin:dialog|confirm", yesNo: "plugin:dialog|ask" } as const;
const DEFAULT_LABELS = { ok: ["OK"], okCancel: ["OK", "Annuler"], yesNo: ["Oui", "Non"] } as const;

// Browser mode's message box, drawn by the kit in the page: the kit sits above the host, so it
// hands its box over at start (ui/kit/installMessageBoxes.ts) and the host never imports it.
export interface PageMessageBoxRequest {
  title: string;
  message: string;
  kind: MessageKind;
  okLabel: string;
  cancelLabel?: string; // absent: one button
}

// True for the confirming (first) button; false for the other one or Escape.
export type PageMessageBox = (request: PageMessageBoxRequest) => Promise<boolean>;

let pageMessageBox: PageMessageBox | undefined;

export function setPageMessageBox(show: PageMessageBox): void {
  pageMessageBox = show;
}

// Where the page's focus goes once the window's own box is answered: the kit's rule for its
// dialogs (back to the control that asked, or the nearest one left), handed over at start too.
export type FocusKeeper = <T>(ask: () => Promise<T>) => Promise<T>;

let keepFocus: FocusKeeper = (ask) => ask();

export function setMessageBoxFocusKeeper(keeper: FocusKeeper): void {
  keepFocus = keeper;
}

// True for the first (confirming) button; false for the other one or when the box is closed.
async function messageBox(buttons: Buttons, message: string, options: MessageDialogOptions): Promise<boolean> {
  if ((await hostFace()) === "window") return keepFocus(() => invoke(HOST_COMMAND[buttons], { message, ...options }));
  if (!pageMessageBox) throw new Error("No message box in the page: the kit installs it at start (installMessageBoxes).");
  const [okLabel, cancelLabel] = DEFAULT_LABELS[buttons];
  return pageMessageBox({
    // The native box is titled with the application's name when the caller gives no title.
    title: options.title ?? (await getName()),
    message,
    kind: options.kind ?? "info",
    okLabel: options.okButtonLabel ?? okLabel,
    cancelLabel: buttons === "ok" ? undefined : (options.cancelButtonLabel ?? cancelLabel),
  });
}

// A question with two buttons (default "Oui" / "Non"): true for the first.
export async function ask(message: string, options: MessageDialogOptions = {}): Promise<boolean> {
  return messageBox("yesNo", message, options);
}

// A confirmation with two buttons (default "OK" / "Annuler"): true for the confirming one; false
// for the other or when the box is closed.
export async function confirm(message: string, options: MessageDialogOptions = {}): Promise<boolean> {
  return messageBox("okCancel", message, options);
}

export async function message(text: string, options: MessageDialogOptions = {}): Promise<void> {
  await messageBox("ok", text, options);
}

export interface SaveFileOptions extends SaveDialogOptions {
  defaultPath: string; // the proposed file name
  mimeType: string; // the download's type in browser mode
}

const write = (path: string, contents: Uint8Array | string) =>
  typeof contents === "string" ? writeTextFile(path, contents) : writeFile(path, contents);

// Saves a file the page made: where the user chooses in the save dialog, or as the browser's
// download under the proposed name. False when the user cancelled the dialog (nothing written);
// a failing write passes on.
export async function saveFile(contents: Uint8Array | string, options: SaveFileOptions): Promise<boolean> {
  const { mimeType, ...dialog } = options;
  if ((await hostFace()) === "browser") {
    downloadFile(dialog.defaultPath, contents, mimeType);
    return true;
  }
  const path = await save(dialog);
  if (!path) return false;
  await write(path, contents);
  return true;
}

// Where the files of one save go: a folder the user picked, or the browser's downloads.
export interface FileDestination {
  folder: string | null; // null: the browser's downloads
  save(fileName: string, contents: Uint8Array | string, mimeType: string): Promise<void>;
}

// Asks for the folder of several files (the browser's downloads need no question); null when the
// user cancelled.
export async function chooseFolderDestination(title: string): Promise<FileDestination | null> {
  if ((await hostFace()) === "browser") {
    return { folder: null, save: async (fileName, contents, mimeType) => downloadFile(fileName, contents, mimeType) };
  }
  const folder = await open({ directory: true, multiple: false, title });
  if (typeof folder !== "string") return null;
  return { folder, save: async (fileName, contents) => write(await join(folder, fileName), contents) };
}

// A file to open: the path picked in the host's dialog, or the name and bytes of the file picked in
// the browser's chooser (no path exists there).
export type OpenedFile = { path: string } | { name: string; bytes: Uint8Array };

// One file, of the filters' extensions; null when the user cancelled.
export async function chooseFile(options: { title?: string; filters: DialogFilter[] }): Promise<OpenedFile | null> {
  if ((await hostFace()) === "browser") {
    const accept = options.filters.flatMap((filter) => filter.extensions.map((extension) => `.${extension}`)).join(",");
    return chooseFileInBrowser(accept);
  }
  const path: unknown = await open({ ...options, multiple: false });
  return typeof path === "string" ? { path } : null;
}
