// Every row a list source gives under its criteria, in its order: what a test compares.
import type { ListSource } from "../listQuery";

// Rows read at a time for the comparison below: small, so that the rows past the middle of a
// test's list are read from its end as the long table reads them.
const FEW_ROWS = 2;

/** Every row of the list, read whole; the same rows read a few at a time must agree with it. */
export async function listedRows<R, F>(source: ListSource<R, F>): Promise<R[]> {
  const { count } = await source.summary();
  if (count === 0) return [];
  const whole = await source.rows(0, count);
  const inWindows: R[] = [];
  for (let offset = 0; offset < count; offset += FEW_ROWS) inWindows.push(...(await source.rows(offset, FEW_ROWS)));
  if (JSON.stringify(inWindows) !== JSON.stringify(whole)) {
    throw new Error(`rows read ${FEW_ROWS} at a time differ from the whole list:\n${JSON.stringify(inWindows)}\n${JSON.stringify(whole)}`);
  }
  return whole;
}

/** What a list page reads when it opens: its summary and its first window of rows. */
export function openedList<R, F>(source: ListSource<R, F>, windowRows = 100) {
  return Promise.all([source.summary(), source.rows(0, windowRows)]);
}
