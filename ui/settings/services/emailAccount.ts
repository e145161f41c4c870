// The sending account of the company address, kept by the host in the credential store and reached
// through its e-mail commands. Every refusal is the host's French text.
import { companyEmailAddress, type CompanySettings } from "../../data/companySettings";
import type { SmtpConfig, SmtpSecurity } from "../../host/commands";
import { invoke } from "../../host/invoke";

export type { SmtpConfig, SmtpSecurity } from "../../host/commands";

// The Google mail preset's server, as the host names it (a host test checks that both agree).
export const GOOGLE_SMTP_HOST = "smtp.gmail.com";

export function emailHasPassword(email: string): Promise<boolean> {
  return invoke("email_has_password", { email });
}

// Null when the host reaches the session's keyring; else its French text saying what is missing and
// what to do (without a keyring nothing of the sending account can be stored).
export function emailKeyringProblem(): Promise<string | null> {
  return invoke("email_keyring_problem");
}

export function emailGetConfig(email: string): Promise<SmtpConfig> {
  return invoke("email_get_config", { email });
}

// Finds the address's server by trying candidates, and stores it with the password.
export function emailSetup(email: string, password: string): Promise<SmtpConfig> {
  return invoke("email_setup", { email, password });
}

export async function emailSaveConfig(email: string, host: string, port: number, security: SmtpSecurity): Promise<void> {
  await invoke("email_save_config", { email, host, port, security });
}

export async function emailSavePassword(email: string, password: string): Promise<void> {
  await invoke("email_save_password", { email, password });
}

export async function emailSendTest(email: string, senderName: string): Promise<void> {
  await invoke("email_send_test", { email, senderName });
}

export async function emailDeletePassword(email: string): Promise<void> {
  await invoke("email_delete_password", { email });
}

// A typed port: the base-10 integer at its start; anything else, or a value outside 1–65535, is
// sent as 0, which the host refuses as "Port SMTP invalide.".
export function portFromText(text: string): number {
  const port = Number.parseInt(text, 10);
  return Number.isInteger(port) && port >= 1 && port <= 65535 ? port : 0;
}

export function securityOf(value: string): SmtpSecurity {
  return value === "starttls" ? "starttls" : "ssl";
}

// The sending address: the company's address, trimmed.
export function senderAddress(settings: Pick<CompanySettings, "email" | "fax">): string {
  return companyEmailAddress(settings).trim();
}
