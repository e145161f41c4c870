// LIKE patterns from typed text: "%", "_" and "\" match themselves. Use with `LIKE ? ESCAPE '\'`.
export function likePattern(text: string): string {
  return `%${text.replace(/[\\%_]/g, (c) => `\\${c}`)}%`;
}
