// Tables as data: each table is its columns in stored order and its table constraints. Columns
// marked `added` are not part of the creation statement: a migration step adds them with the same
// declaration, so a fresh file and an old one end with the same columns.

export interface ColumnDef {
  name: string;
  decl: string; // declaration after the column name
  added?: true;
}

export interface TableDef {
  name: string;
  columns: ColumnDef[];
  constraints?: string[];
}

export function col(name: string, decl: string): ColumnDef {
  return { name, decl };
}

// A column added to existing files by a migration step.
export function added(name: string, decl: string): ColumnDef {
  return { name, decl, added: true };
}

export const ID = col("id", "INTEGER PRIMARY KEY AUTOINCREMENT");
export const CREATED_AT = col("created_at", "TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP");

export function flag(name: string, defaultValue: 0 | 1): string {
  return `INTEGER NOT NULL DEFAULT ${defaultValue} CHECK (${name} IN (0, 1))`;
}

// The creation statement: the columns without the added ones, then the table constraints.
// `name` replaces the table's name (the transient copy of a rebuild); `ifNotExists` is off for
// copies that must start empty.
export function createTableSql(
  table: TableDef,
  { name = table.name, ifNotExists = true, withAdded = false }: { name?: string; ifNotExists?: boolean; withAdded?: boolean } = {},
): string {
  const parts = table.columns.filter((c) => withAdded || !c.added).map((c) => `${c.name} ${c.decl}`);
  parts.push(...(table.constraints ?? []));
  return `CREATE TABLE ${ifNotExists ? "IF NOT EXISTS " : ""}${name} (\n  ${parts.join(",\n  ")}\n)`;
}

export function columnOf(table: TableDef, name: string): ColumnDef {
  const column = table.columns.find((c) => c.name === name);
  if (!column) throw new Error(`Colonne inconnue : ${table.name}.${name}`);
  return column;
}
