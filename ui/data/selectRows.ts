// The rows of a select as its callers read them: one record per row, keyed by column name. The
// host sends the column names once and each row as a list of values, a third of the size of one
// keyed object per row. A name that repeats keeps its last value, as a keyed JSON object does, and
// "__proto__" is a property of its own, never the record's prototype.
import type { SelectAnswer } from "../host/commands";

export function recordsOf<T>({ columns, rows }: SelectAnswer): T[] {
  const records = new Array<T>(rows.length);
  for (let index = 0; index < rows.length; index++) {
    const values = rows[index];
    const record: Record<string, unknown> = {};
    for (let column = 0; column < columns.length; column++) {
      const name = columns[column];
      if (name === "__proto__") Object.defineProperty(record, name, { value: values[column], writable: true, enumerable: true, configurable: true });
      else record[name] = values[column];
    }
    records[index] = record as T;
  }
  return records;
}
