// Test helpers that read a database file back through the bridge: its schema as one text block
// per table (columns, keys and unique indexes as the engine reports them), and a full dump.
import type { Executor } from "../database";

interface ColumnInfo {
  name: string;
  type: string;
  notnull: number;
  dflt_value: string | null;
  pk: number;
}

interface ForeignKeyInfo {
  from: string;
  table: string;
  to: string | null;
  on_delete: string;
}

async function tableNames(db: Executor): Promise<string[]> {
  const rows = await db.select<{ name: string }>(
    "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name",
  );
  return rows.map((r) => r.name);
}

export function columnLine(c: ColumnInfo): string {
  return [c.name, c.type, c.pk ? "PK" : "", c.notnull ? "NOT NULL" : "", c.dflt_value === null ? "" : `DEFAULT ${c.dflt_value}`]
    .filter(Boolean)
    .join(" ");
}

export interface TableShape {
  columns: string[]; // in stored order
  keys: string[]; // "column -> table(column)" with the ON DELETE action when there is one
  unique: string[]; // the column list of each unique index
}

export async function schemaShapes(db: Executor): Promise<Record<string, TableShape>> {
  const shapes: Record<string, TableShape> = {};
  for (const table of await tableNames(db)) {
    const columns = await db.select<ColumnInfo>("SELECT * FROM pragma_table_info(?)", [table]);
    const keys = await db.select<ForeignKeyInfo>("SELECT * FROM pragma_foreign_key_list(?)", [table]);
    const indexes = await db.select<{ name: string; unique: number }>('SELECT name, "unique" FROM pragma_index_list(?)', [table]);
    const unique: string[] = [];
    for (const index of indexes.filter((i) => i.unique)) {
      const cols = await db.select<{ name: string }>("SELECT name FROM pragma_index_info(?) ORDER BY seqno", [index.name]);
      unique.push(cols.map((c) => c.name).join(", "));
    }
    shapes[table] = {
      columns: columns.map(columnLine),
      keys: keys
        .map((k) => `${k.from} -> ${k.table}(${k.to ?? "id"})${k.on_delete === "NO ACTION" ? "" : ` ON DELETE ${k.on_delete}`}`)
        .sort(),
      unique: unique.sort(),
    };
  }
  return shapes;
}

// Every table's creation text and rows, and the sequences: equal dumps mean nothing changed.
export async function dumpDatabase(db: Executor): Promise<Record<string, unknown>> {
  const dump: Record<string, unknown> = {
    schema: await db.select("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"),
  };
  for (const table of [...(await tableNames(db)), "sqlite_sequence"]) {
    dump[table] = await db.select(`SELECT * FROM "${table}" ORDER BY 1`);
  }
  return dump;
}
