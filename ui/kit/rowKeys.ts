// The row a key moves the selection to in a list of `count` rows, or null for a key that does not
// move it. From no selection, every moving key but End goes to the first row.
export function rowAfterKey(key: string, current: number | null, count: number, pageSize: number): number | null {
  if (count === 0) return null;
  const last = count - 1;
  const clamp = (index: number) => Math.min(last, Math.max(0, index));
  const page = Math.max(1, pageSize);
  switch (key) {
    case "ArrowDown":
      return current === null ? 0 : clamp(current + 1);
    case "ArrowUp":
      return current === null ? 0 : clamp(current - 1);
    case "PageDown":
      return current === null ? 0 : clamp(current + page);
    case "PageUp":
      return current === null ? 0 : clamp(current - page);
    case "Home":
      return 0;
    case "End":
      return last;
    default:
      return null;
  }
}
