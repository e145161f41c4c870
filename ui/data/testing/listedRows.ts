// Every row a list source gives under its criteria, in its order: what a test compares.
import type { ListSource } from "../listQuery";

export async function listedRows<R, F>(source: ListSource<R, F>): Promise<R[]> {
  const { count } = await source.summary();
  return count > 0 ? source.rows(0, count) : [];
}

/** What a list page reads when it opens: its summary and its first window of rows. */
export function openedList<R, F>(source: ListSource<R, F>, windowRows = 100) {
  return Promise.all([source.summary(), source.rows(0, windowRows)]);
}
