// The table of 10,000 article-like rows that the bridge benchmarks read, the same in every mode, and
// the two statements they time (bench/sql_direct.cpp runs them straight on SQLite).
import type { Database } from "../../ui/data/database";

export const BENCH_ROWS = 10_000;
export const ONE_ROW_SQL = "SELECT * FROM bench_rows WHERE id = ?";
export const ALL_ROWS_SQL = "SELECT * FROM bench_rows";

export async function fillBenchRows(db: Database): Promise<void> {
  await db.execute(
    "CREATE TABLE bench_rows (id INTEGER PRIMARY KEY, code TEXT, name TEXT, price REAL, stock INTEGER, created_at TEXT)",
  );
  await db.transaction(async (tx) => {
    for (let start = 1; start <= BENCH_ROWS; start += 100) {
      const values: unknown[] = [];
      for (let id = start; id < start + 100; id++) {
        values.push(id, `ART-${id}`, `Article n° ${id} — désignation`, id * 1.125, id % 97, "2025-01-15 10:30:00");
      }
      await tx.execute(`INSERT INTO bench_rows VALUES ${Array(100).fill("(?, ?, ?, ?, ?, ?)").join(", ")}`, values);
    }
  });
}
