// Whether a typed name holds nothing a reader would see: white space of any kind (no-break and thin
// spaces included) and invisible format characters (zero-width spaces and joiners, the word
// joiner, the byte-order mark, direction marks). Such a name is refused as an empty one.
const BLANK = /^[\s\p{Cf}]*$/u;

export function isBlankText(value: string | null | undefined): boolean {
  return BLANK.test(value ?? "");
}
