// The host's file and message dialogs ("dialog" service). File dialogs answer null when the user
// cancels; a path picked there may then be written and read for the rest of the run.
import { invoke } from "./invoke";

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

export async function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke("plugin:dialog|save", { options });
}

export async function open(options: OpenDialogOptions & { multiple: true }): Promise<string[] | null>;
export async function open(options?: OpenDialogOptions & { multiple?: false }): Promise<string | null>;
export async function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke("plugin:dialog|open", { options });
}

// A question with two buttons (default "Oui" / "Non"): true for the first.
export async function ask(message: string, options: MessageDialogOptions = {}): Promise<boolean> {
  return invoke("plugin:dialog|ask", { message, ...options });
}

// A confirmation with two buttons (default "OK" / "Annuler"): true for the confirming one; false
// for the other or when the box is closed.
export async function confirm(message: string, options: MessageDialogOptions = {}): Promise<boolean> {
  return invoke("plugin:dialog|confirm", { message, ...options });
}

export async function message(text: string, options: MessageDialogOptions = {}): Promise<void> {
  await invoke("plugin:dialog|message", { message: text, ...options });
}
