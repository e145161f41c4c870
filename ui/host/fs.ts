// File access through the host's "fs" service. Paths are absolute, or relative to `baseDir`; the
// host admits only the folders its grants name and the paths the user picked in a dialog, and
// rejects anything else with "forbidden path: " and the path.
import { invoke } from "./invoke";

export type BaseDirectory = "AppData" | "Config" | "Home" | "Desktop" | "Document" | "Download";

export interface FsOptions {
  baseDir?: BaseDirectory;
}

export interface MkdirOptions extends FsOptions {
  recursive?: boolean;
}

export interface CopyFileOptions {
  fromPathBaseDir?: BaseDirectory;
  toPathBaseDir?: BaseDirectory;
}

export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

// Creates or replaces the file with exactly these bytes.
export async function writeFile(path: string, data: Uint8Array, options: FsOptions = {}): Promise<void> {
  await invoke("plugin:fs|write_file", { path, data, options });
}

// Creates or replaces the file with the text in UTF-8.
export async function writeTextFile(path: string, text: string, options: FsOptions = {}): Promise<void> {
  await invoke("plugin:fs|write_text_file", { path, data: text, options });
}

export async function readFile(path: string, options: FsOptions = {}): Promise<Uint8Array> {
  return invoke("plugin:fs|read_file", { path, options });
}

export async function readTextFile(path: string, options: FsOptions = {}): Promise<string> {
  return invoke("plugin:fs|read_text_file", { path, options });
}

export async function exists(path: string, options: FsOptions = {}): Promise<boolean> {
  return invoke("plugin:fs|exists", { path, options });
}

export async function mkdir(path: string, options: MkdirOptions = {}): Promise<void> {
  await invoke("plugin:fs|mkdir", { path, options });
}

// The target then holds a byte copy of the source (an existing target is replaced).
export async function copyFile(fromPath: string, toPath: string, options: CopyFileOptions = {}): Promise<void> {
  await invoke("plugin:fs|copy_file", { fromPath, toPath, options });
}

export async function readDir(path: string, options: FsOptions = {}): Promise<DirEntry[]> {
  return invoke("plugin:fs|read_dir", { path, options });
}
