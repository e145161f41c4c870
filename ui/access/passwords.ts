// The password services of the two protections: the start-up password and the modification
// protection. Each keeps an on/off switch and a password in stored form in company_settings.
import type { Executor } from "../data/database";
import { readCompanySetting, upsertCompanySetting } from "../data/companySettings";
import { getDatabase } from "../data/handles";
import { loadInstallationSettings, type InstallationSettings } from "./installationSettings";
import { hashPassword, isPasswordHash, passwordMatches } from "./passwordHash";

interface Protection {
  enabledKey: string;
  passwordKey: string;
  defaultPassword: (settings: InstallationSettings) => string;
}

const MODIFICATION: Protection = {
  enabledKey: "access_password_enabled",
  passwordKey: "access_password",
  defaultPassword: (settings) => settings.defaultPasswords.modification,
};

const STARTUP: Protection = {
  enabledKey: "app_password_enabled",
  passwordKey: "app_login_password",
  defaultPassword: (settings) => settings.defaultPasswords.startup,
};

async function isEnabled(protection: Protection, db: Executor): Promise<boolean> {
  const value = await readCompanySetting(protection.enabledKey, db);
  return value === null || value.trim().toLowerCase() !== "false";
}

async function setEnabled(protection: Protection, enabled: boolean, db: Executor): Promise<void> {
  await upsertCompanySetting(protection.enabledKey, enabled ? "true" : "false", db);
}

// A stored value that is blank counts as none: the installation's default is then in force.
// `upgrade`: a legacy plain password that verifies is replaced by its hash.
async function verify(
  protection: Protection,
  entered: string | undefined,
  db: Executor,
  upgrade = true,
): Promise<boolean> {
  const typed = entered ?? "";
  const stored = await readCompanySetting(protection.passwordKey, db);
  if (stored === null || stored.trim() === "") {
    return passwordMatches(typed, protection.defaultPassword(await loadInstallationSettings()));
  }
  const matches = await passwordMatches(typed, stored);
  if (matches && upgrade && !isPasswordHash(stored)) {
    // A legacy plain password that verified is replaced by its hash; the check's answer stands
    // even if that write fails.
    try {
      await upsertCompanySetting(protection.passwordKey, await hashPassword(stored.trim()), db);
    } catch (error) {
      console.error("Failed to replace a plain stored password by its hash:", error);
    }
  }
  return matches;
}

async function change(
  protection: Protection,
  oldPassword: string,
  newPassword: string,
  confirmation: string,
  db: Executor,
): Promise<void> {
  // No upgrade here: a refused change leaves the stored value exactly as it was.
  if (!(await verify(protection, oldPassword, db, false))) throw new Error("Ancien mot de passe incorrect.");
  const next = (newPassword ?? "").trim();
  if (next === "") throw new Error("Le nouveau mot de passe ne peut pas être vide.");
  if (next !== (confirmation ?? "").trim()) {
    throw new Error("La confirmation ne correspond pas au nouveau mot de passe.");
  }
  await upsertCompanySetting(protection.passwordKey, await hashPassword(next), db);
}

export function isAccessPasswordEnabled(db: Executor = getDatabase()): Promise<boolean> {
  return isEnabled(MODIFICATION, db);
}

export function setAccessPasswordEnabled(enabled: boolean, db: Executor = getDatabase()): Promise<void> {
  return setEnabled(MODIFICATION, enabled, db);
}

export function verifyAccessPassword(entered?: string, db: Executor = getDatabase()): Promise<boolean> {
  return verify(MODIFICATION, entered, db);
}

export function changeAccessPassword(
  oldPassword: string,
  newPassword: string,
  confirmation: string,
  db: Executor = getDatabase(),
): Promise<void> {
  return change(MODIFICATION, oldPassword, newPassword, confirmation, db);
}

export function isAppPasswordEnabled(db: Executor = getDatabase()): Promise<boolean> {
  return isEnabled(STARTUP, db);
}

export function setAppPasswordEnabled(enabled: boolean, db: Executor = getDatabase()): Promise<void> {
  return setEnabled(STARTUP, enabled, db);
}

export function verifyAppPassword(entered?: string, db: Executor = getDatabase()): Promise<boolean> {
  return verify(STARTUP, entered, db);
}

export function changeAppPassword(
  oldPassword: string,
  newPassword: string,
  confirmation: string,
  db: Executor = getDatabase(),
): Promise<void> {
  return change(STARTUP, oldPassword, newPassword, confirmation, db);
}
