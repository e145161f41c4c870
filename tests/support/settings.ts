// A real host with the main database handle set and a company_settings table, for the tests of
// services that keep their state in the company settings.
import { Database } from "../../ui/data/database";
import { MAIN_DATABASE_PATH, setDatabase } from "../../ui/data/handles";
import { startHost, type TestHost } from "./host";

export interface SettingsHost {
  host: TestHost;
  db: Database;
  read(key: string): Promise<string | null>;
  write(key: string, value: string): Promise<void>;
  clear(): Promise<void>;
}

export async function startSettingsHost(): Promise<SettingsHost> {
  const host = await startHost();
  const db = await Database.load(MAIN_DATABASE_PATH);
  setDatabase(db);
  await db.execute("CREATE TABLE IF NOT EXISTS company_settings (key TEXT PRIMARY KEY, value TEXT)");
  return {
    host,
    db,
    async read(key) {
      const rows = await db.select<{ value: string | null }>("SELECT value FROM company_settings WHERE key = ?", [key]);
      return rows.length ? rows[0].value : null;
    },
    async write(key, value) {
      await db.execute("INSERT OR REPLACE INTO company_settings (key, value) VALUES (?, ?)", [key, value]);
    },
    async clear() {
      await db.execute("DELETE FROM company_settings");
    },
  };
}
