// A service refuses with an Error whose message is the French sentence to show; a bare text from
// the SQL bridge, or a failure without a message, gets the dialog's fixed text instead.
export function messageOr(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message ? failure.message : fallback;
}
