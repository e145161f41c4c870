// Small conversions shared by the treasury services, and the text of a failure that the pages above
// them show.

// An optional text as stored: absent, null and empty text become NULL.
export function optionalText(value: string | null | undefined): string | null {
  return value === undefined || value === null || value === "" ? null : value;
}

// An optional row id as stored: absent, null, empty text and non-positive values become NULL.
export function optionalId(value: number | string | null | undefined): number | null {
  if (value === undefined || value === null || value === "") return null;
  const id = Number(value);
  return Number.isInteger(id) && id > 0 ? id : null;
}

// The text of a failure, whatever the rejection: a service throws an Error whose message is its
// French sentence, the host's bridge rejects with the bare text it sent (a database's refusal
// among them). A failure that carries no text gives `fallback`, or, without one, its text form.
export function failureText(error: unknown, fallback?: string): string {
  const text = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  if (text) return text;
  return fallback ?? (error instanceof Error ? "" : String(error));
}
