// Searching typed text with LIKE: the text is matched literally, so a "%" or "_" that the user
// types finds that character instead of acting as a wildcard.

// The SQL test to write after the searched expression, with the pattern bound to its "?".
export const likePatternSql = "LIKE ? ESCAPE '\\'";

// The bound value for `likePatternSql`: the text anywhere in the value, with \, % and _ escaped.
export function likePattern(text: string): string {
  return `%${text.replace(/[\\%_]/g, (character) => `\\${character}`)}%`;
}
