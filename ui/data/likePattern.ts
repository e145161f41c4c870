// Searching typed text with LIKE: the text is matched literally, so a "%" or "_" that the user
// types finds that character instead of acting as a wildcard.

// The SQL test to write after the searched expression, with the pattern bound to its "?".
export const likePatternSql = "LIKE ? ESCAPE '\\'";

// The bound value for `likePatternSql`: the text anywhere in the value, with \, % and _ escaped.
export function likePattern(text: string): string {
  return `%${text.replace(/[\\%_]/g, (character) => `\\${character}`)}%`;
}

const foldAsciiCase = (text: string) => text.replace(/[A-Z]+/g, (letters) => letters.toLowerCase());

// The same test over text already read, for a list filtered in memory: `value` holds `text`
// literally, the letters A to Z matching whatever their case, as SQLite's LIKE matches them (an
// accented letter matches only itself). A missing value holds nothing.
export function likeMatches(value: string | null | undefined, text: string): boolean {
  if (value === null || value === undefined) return false;
  return foldAsciiCase(value).includes(foldAsciiCase(text));
}
