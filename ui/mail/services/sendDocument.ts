// Sending a printed document by e-mail through the host, which converts the print HTML into the
// PDF attachment and sends it with the sender's stored settings and password.
import type { HostCommandArgs } from "../../host/commands";
import { invoke } from "../../host/invoke";

export type EmailSendDocumentArgs = HostCommandArgs<"email_send_document">;

export { emailHasPassword, emailKeyringProblem } from "../../settings/services/emailAccount";

export async function sendDocumentByEmail(args: EmailSendDocumentArgs): Promise<void> {
  await invoke("email_send_document", { ...args });
}

// Addresses cut at every run of ";", "," and white space; empty pieces dropped.
export function splitAddressList(text: string): string[] {
  return text
    .split(/[;,\s]+/)
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "");
}

export const emailAddressPattern = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

// The first check that fails, as its French text; null when the addresses may be sent.
export function addressListError(to: readonly string[], cc: readonly string[]): string | null {
  if (to.length === 0) return "Renseignez au moins un destinataire.";
  for (const address of [...to, ...cc]) {
    if (!emailAddressPattern.test(address)) return `Adresse email invalide : ${address}`;
  }
  return null;
}
