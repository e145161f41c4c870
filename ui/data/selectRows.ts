// The rows of a select as its callers read them: one record per row, keyed by column name. The
// host sends the column names once and each row as a list of values, a third of the size of one
// keyed object per row; the records are then made by one constructor per list of names, which
// gives every record of an answer the same shape at little more than the cost of the lists.
import type { SelectAnswer } from "../host/commands";

type RecordMaker = new (values: readonly unknown[]) => Record<string, unknown>;

// The makers of the column lists met so far; a page runs a bounded set of statements, and the
// cache starts again past this many lists (statements that build their column lists themselves).
const MAKERS_KEPT = 1000;
const makers = new Map<string, RecordMaker>();

// A constructor that sets each column, in order, from its place in the list: a name that repeats
// keeps its last value, as a keyed JSON object does. "__proto__" is set as a property of its own,
// never as the record's prototype. The names enter the code only as JSON string literals.
function makerOf(columns: readonly string[]): RecordMaker {
  const body = columns
    .map((name, index) => {
      const key = JSON.stringify(name);
      return name === "__proto__"
        ? `Object.defineProperty(this, ${key}, { value: v[${index}], writable: true, enumerable: true, configurable: true });`
        : `this[${key}] = v[${index}];`;
    })
    .join("\n");
  const maker = new Function("v", body) as unknown as RecordMaker;
  // Records are plain objects, as JSON would make them.
  maker.prototype = Object.prototype as RecordMaker["prototype"];
  return maker;
}

export function recordsOf<T>({ columns, rows }: SelectAnswer): T[] {
  const key = JSON.stringify(columns);
  let maker = makers.get(key);
  if (!maker) {
    if (makers.size >= MAKERS_KEPT) makers.clear();
    maker = makerOf(columns);
    makers.set(key, maker);
  }
  const records = new Array<T>(rows.length);
  for (let index = 0; index < rows.length; index++) records[index] = new maker(rows[index]) as T;
  return records;
}
