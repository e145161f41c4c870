// The text a failure shows the user, whatever the rejection: a service throws an Error whose message
// is its French sentence, the host's bridge rejects with the bare text it sent (its French sentence
// for a full disk, a damaged or busy file, followed by the engine's own text for support). Every
// page and dialog that tells a failure takes its text from here.

// What a screen says of a read that failed without a text of its own, and before a bare engine text.
export const READ_FAILED = "La lecture des données a échoué.";

// The engine's own text alone, with no sentence of the host's before it.
const ENGINE_ONLY = /^SQLite error \d+:/;

// The failure's own text. `fallback` says what failed when the failure carries no French text of
// its own: it replaces an empty one, and leads a bare engine text, which follows it in brackets.
// Without a fallback, a failure without text gives its text form.
export function failureText(error: unknown, fallback?: string): string {
  const text = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  if (text === "") return fallback ?? (error instanceof Error ? "" : String(error));
  return fallback !== undefined && ENGINE_ONLY.test(text) ? `${fallback} (${text})` : text;
}
