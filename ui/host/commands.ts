// Every host command the page may invoke, with the argument record it sends and the value the host
// answers. Names without "plugin:" are the host's native commands; "plugin:<service>|<command>"
// names go to a host service and must be granted to the window "main".
// tests/host/front_end_commands_test.cpp reads the keys of `HostCommands` from this file and checks
// each one against the host: keep one quoted key per entry, indented by two spaces.
import type { Channel } from "./channel";
import type { MessageDialogOptions, OpenDialogOptions, SaveDialogOptions } from "./dialog";
import type { BaseDirectory, CopyFileOptions, DirEntry, FsOptions, MkdirOptions } from "./fs";

type NoArgs = Record<string, never>;

export type SmtpSecurity = "ssl" | "starttls";

export interface SmtpConfig {
  host: string;
  port: number;
  security: SmtpSecurity;
}

interface SqlStatementArgs {
  db: string; // "sqlite:<file name>"
  query: string;
  values?: unknown[];
}

type MessageArgs = { message: string } & MessageDialogOptions;

// The rows of a select: the column names once, in order (a name may repeat), and each row as the
// list of its values in that order (numbers for INTEGER and REAL, text, null, bytes for a BLOB).
export interface SelectAnswer {
  columns: string[];
  rows: unknown[][];
}

// A newer version offered by the update server, kept by the host under `rid` for this page.
export interface UpdateHandle {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  notes: string | null;
  rawJson: Record<string, unknown>;
}

// The events of a package download, in order: Started, Progress (at most every 100 ms), Finished.
export type DownloadEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

export interface HostCommands {
  // The company's outgoing mail: its SMTP settings and password in the system keyring, and sending.
  "email_get_config": { args: { email: string }; answer: SmtpConfig };
  "email_save_config": { args: { email: string; host: string; port: number; security: SmtpSecurity }; answer: null };
  "email_has_password": { args: { email: string }; answer: boolean };
  "email_save_password": { args: { email: string; password: string }; answer: null };
  "email_delete_password": { args: { email: string }; answer: null };
  // Null when the session's keyring is reachable; else the French text saying what is missing.
  "email_keyring_problem": { args: NoArgs; answer: string | null };
  // Finds the SMTP settings of the address's provider and tries them with the password.
  "email_setup": { args: { email: string; password: string }; answer: SmtpConfig };
  "email_send_test": { args: { email: string; senderName: string }; answer: null };
  // Sends the document's HTML, converted to a PDF attachment named `filename`.
  "email_send_document": {
    args: {
      senderEmail: string;
      senderName: string;
      to: string[];
      cc: string[];
      subject: string;
      body: string;
      html: string;
      filename: string;
    };
    answer: null;
  };
  // Asks where to save, then writes the document's HTML there as a PDF.
  "generate_pdf": { args: { html: string; filename: string }; answer: null };
  // "data:<type>;base64,<content>"
  "read_image_as_data_url": { args: { path: string }; answer: string };
  // Converts the document's HTML and answers the PDF's bytes (browser mode downloads them).
  "render_pdf": { args: { html: string }; answer: Uint8Array };
  // Keeps an image picked in the browser's file chooser in the data folder (an image of at most
  // 5 MiB) and answers its path there.
  "save_logo_image": { args: { fileName: string; data: Uint8Array }; answer: string };

  "plugin:app|version": { args: NoArgs; answer: string };
  "plugin:app|name": { args: NoArgs; answer: string };
  "plugin:app|identifier": { args: NoArgs; answer: string };
  "plugin:app|shell_version": { args: NoArgs; answer: string };
  "plugin:app|bundle_type": { args: NoArgs; answer: string | null };

  "plugin:dialog|save": { args: { options?: SaveDialogOptions }; answer: string | null };
  "plugin:dialog|open": { args: { options?: OpenDialogOptions }; answer: string | string[] | null };
  "plugin:dialog|ask": { args: MessageArgs; answer: boolean };
  "plugin:dialog|confirm": { args: MessageArgs; answer: boolean };
  "plugin:dialog|message": { args: MessageArgs; answer: boolean };

  "plugin:fs|write_file": { args: { path: string; data: Uint8Array; options?: FsOptions }; answer: null };
  "plugin:fs|write_text_file": { args: { path: string; data: string; options?: FsOptions }; answer: null };
  "plugin:fs|read_file": { args: { path: string; options?: FsOptions }; answer: Uint8Array };
  "plugin:fs|read_text_file": { args: { path: string; options?: FsOptions }; answer: string };
  "plugin:fs|exists": { args: { path: string; options?: FsOptions }; answer: boolean };
  "plugin:fs|mkdir": { args: { path: string; options?: MkdirOptions }; answer: null };
  "plugin:fs|copy_file": { args: { fromPath: string; toPath: string; options?: CopyFileOptions }; answer: null };
  "plugin:fs|read_dir": { args: { path: string; options?: FsOptions }; answer: DirEntry[] };

  "plugin:opener|open_url": { args: { url: string }; answer: null };

  "plugin:os|hostname": { args: NoArgs; answer: string };
  "plugin:os|platform": { args: NoArgs; answer: string };
  "plugin:os|os_type": { args: NoArgs; answer: string };
  "plugin:os|family": { args: NoArgs; answer: string };
  "plugin:os|arch": { args: NoArgs; answer: string };
  "plugin:os|version": { args: NoArgs; answer: string };
  "plugin:os|exe_extension": { args: NoArgs; answer: string };
  "plugin:os|locale": { args: NoArgs; answer: string | null }; // a language tag ("fr-TN")

  "plugin:path|join": { args: { paths: string[] }; answer: string };
  "plugin:path|resolve_directory": { args: { directory: BaseDirectory; path?: string }; answer: string };

  "plugin:process|exit": { args: { code?: number }; answer: null };
  "plugin:process|restart": { args: NoArgs; answer: null };

  // Nothing when no newer version is offered.
  "plugin:updater|check": { args: NoArgs; answer: UpdateHandle | null };
  // Downloads, verifies and puts the package in place of the program; the restart is separate.
  "plugin:updater|download_and_install": { args: { rid: number; channel: Channel<DownloadEvent> }; answer: null };

  // The SQL bridge: `load` answers the path the handle is known by.
  "plugin:sql|load": { args: { db: string }; answer: string };
  "plugin:sql|execute": { args: SqlStatementArgs; answer: [rowsAffected: number, lastInsertId: number] };
  "plugin:sql|select": { args: SqlStatementArgs; answer: SelectAnswer };
  "plugin:sql|close": { args: { db: string }; answer: null };
  // Makes the new folder `path` holding a copy of each database of `dbs` that exists, made through
  // SQLite: each its last committed state, checked whole; the folder holds every copy or none.
  "plugin:sql|backup": { args: { dbs: string[]; path: string; options?: FsOptions }; answer: null };
  // The verdict of the file's check at the program's start.
  "plugin:sql|check": { args: { db: string }; answer: { damaged: boolean; detail: string } };
}

export type HostCommand = keyof HostCommands;
export type HostCommandArgs<K extends HostCommand> = HostCommands[K]["args"];
export type HostCommandAnswer<K extends HostCommand> = HostCommands[K]["answer"];

// The argument list after the name: optional when the record has no required member.
export type HostCommandArgList<K extends HostCommand> =
  Record<string, never> extends HostCommandArgs<K> ? [args?: HostCommandArgs<K>] : [args: HostCommandArgs<K>];
