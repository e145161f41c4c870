// Checking for a newer version, installing it and restarting, over the host's updater and process
// services. Neither `checkForUpdate` nor `downloadAndInstall` fails towards its caller: every failure
// becomes an answer with a code and the French message that goes with it.
import { getVersion } from "../../host/app";
import { Channel } from "../../host/channel";
import type { DownloadEvent, UpdateHandle } from "../../host/commands";
import { invoke } from "../../host/invoke";
import { relaunch } from "../../host/process";

export type { DownloadEvent, UpdateHandle } from "../../host/commands";

export type UpdateErrorCode = "NO_INTERNET" | "INVALID_SIGNATURE" | "FETCH_FAILED" | "DOWNLOAD_FAILED" | "INSTALL_FAILED";

export const UPDATE_ERROR_MESSAGES: Record<UpdateErrorCode, string> = {
  NO_INTERNET: "Impossible de vérifier les mises à jour. Vérifiez votre connexion Internet.",
  INVALID_SIGNATURE: "La mise à jour n'a pas pu être vérifiée. Pour votre sécurité, elle n'a pas été installée.",
  FETCH_FAILED: "Impossible de vérifier les mises à jour. Veuillez réessayer.",
  DOWNLOAD_FAILED: "Le téléchargement de la mise à jour a échoué. Veuillez réessayer.",
  INSTALL_FAILED: "La mise à jour n'a pas pu être installée. Votre version actuelle reste inchangée.",
};

export type UpdateCheckResult =
  | { status: "available"; version: string; update: UpdateHandle }
  | { status: "up-to-date" }
  | { status: "error"; code: UpdateErrorCode; message: string };

// `restartFailed`: the new version is in place but the program could not start it by itself.
export type UpdateInstallResult =
  | { ok: true; restartFailed?: true }
  | { ok: false; code: UpdateErrorCode; message: string };

// The text a failure is classified on: a text as it stands, an error as "<name>: <message>".
export function failureText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return `${failure.name}: ${failure.message}`;
  return String(failure);
}

const mentions = (text: string, fragments: string[]) => fragments.some((fragment) => text.includes(fragment));

// Case-sensitive, first match wins.
export function classifyCheckFailure(failure: unknown): UpdateErrorCode {
  const text = failureText(failure);
  if (mentions(text, ["network", "fetch", "connection", "internet", "tls", "dns", "ENOTFOUND", "connect"])) {
    return "NO_INTERNET";
  }
  if (mentions(text, ["signature", "invalid sig", "verify", "pubkey"])) return "INVALID_SIGNATURE";
  return "FETCH_FAILED";
}

export function classifyInstallFailure(failure: unknown): UpdateErrorCode {
  const text = failureText(failure);
  if (mentions(text, ["network", "fetch", "connection", "download"])) return "DOWNLOAD_FAILED";
  if (mentions(text, ["signature", "invalid sig", "verify"])) return "INVALID_SIGNATURE";
  return "INSTALL_FAILED";
}

// Turns the download events into whole percentages for `report`.
export function progressReporter(report: (percent: number) => void): (event: DownloadEvent) => void {
  let total = 0;
  let received = 0;
  return (event) => {
    if (event.event === "Started") {
      total = event.data.contentLength ?? 0;
      report(0);
    } else if (event.event === "Progress") {
      received += event.data.chunkLength;
      report(total > 0 ? Math.min(100, Math.round((received / total) * 100)) : 50);
    } else {
      report(100);
    }
  };
}

export async function getInstalledVersion(): Promise<string> {
  try {
    return await getVersion();
  } catch {
    return "—";
  }
}

export async function checkForUpdate(): Promise<UpdateCheckResult> {
  try {
    const update = await invoke("plugin:updater|check", {});
    if (!update) return { status: "up-to-date" };
    return { status: "available", version: update.version, update };
  } catch (failure) {
    const code = classifyCheckFailure(failure);
    if (code === "FETCH_FAILED") console.error("[Velmora Updater] checkForUpdate error:", failure);
    return { status: "error", code, message: UPDATE_ERROR_MESSAGES[code] };
  }
}

export async function downloadAndInstall(
  update: UpdateHandle,
  onProgress?: (percent: number) => void,
): Promise<UpdateInstallResult> {
  const report = progressReporter((percent) => onProgress?.(percent));
  try {
    await invoke("plugin:updater|download_and_install", { rid: update.rid, channel: new Channel<DownloadEvent>(report) });
  } catch (failure) {
    const code = classifyInstallFailure(failure);
    if (code === "INSTALL_FAILED") console.error("[Velmora Updater] downloadAndInstall error:", failure);
    return { ok: false, code, message: UPDATE_ERROR_MESSAGES[code] };
  }
  // The new version is in place whatever the restart does: its failure is not a failed installation.
  try {
    await relaunch();
  } catch (failure) {
    console.error("[Velmora Updater] restart error:", failure);
    return { ok: true, restartFailed: true };
  }
  return { ok: true };
}
