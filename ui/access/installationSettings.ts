// The installation's settings: a file the host places in the data folder at start-up
// ("installation.json", copied from the one shipped beside the executable). It holds the default
// passwords of both protections, in stored form, so they never sit in the code or the database.
import { readTextFile } from "../host/fs";

export const INSTALLATION_SETTINGS_FILE = "installation.json";

export interface InstallationSettings {
  defaultPasswords: { startup: string; modification: string };
}

const UNREADABLE = "Les paramètres d'installation sont introuvables ou illisibles.";

function isNonBlankText(value: unknown): value is string {
  return typeof value === "string" && value.trim() !== "";
}

export function parseInstallationSettings(text: string): InstallationSettings {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    throw new Error(UNREADABLE);
  }
  const passwords = (parsed as { defaultPasswords?: Record<string, unknown> } | null)?.defaultPasswords;
  if (!passwords || !isNonBlankText(passwords.startup) || !isNonBlankText(passwords.modification)) {
    throw new Error(UNREADABLE);
  }
  return { defaultPasswords: { startup: passwords.startup, modification: passwords.modification } };
}

export async function loadInstallationSettings(): Promise<InstallationSettings> {
  let text: string;
  try {
    text = await readTextFile(INSTALLATION_SETTINGS_FILE, { baseDir: "AppData" });
  } catch (error) {
    console.error("Failed to read the installation settings:", error);
    throw new Error(UNREADABLE);
  }
  return parseInstallationSettings(text);
}
