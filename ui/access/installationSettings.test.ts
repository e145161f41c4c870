import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it, vi } from "vitest";
import { Database } from "../data/database";
import { MAIN_DATABASE_PATH, setDatabase } from "../data/handles";
import { startHost, type TestHost } from "../../tests/support/host";
import { loadInstallationSettings } from "./installationSettings";
import { verifyAccessPassword, verifyAppPassword } from "./passwords";

const UNREADABLE = new Error("Les paramètres d'installation sont introuvables ou illisibles.");

let host: TestHost;
let folder: string;
beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "velmora-installation-"));
  const shipped = join(folder, "installation.json");
  writeFileSync(shipped, '{"defaultPasswords": {"startup": "  9876  "}}');
  host = await startHost({ env: { VELMORA_INSTALLATION_SETTINGS: shipped } });
  const db = await Database.load(MAIN_DATABASE_PATH);
  setDatabase(db);
  await db.execute("CREATE TABLE company_settings (key TEXT PRIMARY KEY, value TEXT)");
});
afterAll(async () => {
  await host.stop();
  rmSync(folder, { recursive: true, force: true });
});

it("keeps both locks shut when the installation settings are incomplete or missing", async () => {
  const errors = vi.spyOn(console, "error").mockImplementation(() => {});
  await expect(loadInstallationSettings()).rejects.toThrow(UNREADABLE);
  await expect(verifyAppPassword("9876")).rejects.toThrow(UNREADABLE);
  rmSync(join(host.dataDir, "installation.json"));
  await expect(verifyAccessPassword("")).rejects.toThrow(UNREADABLE);
  expect(errors).toHaveBeenCalledWith("Failed to read the installation settings:", expect.anything());
  errors.mockRestore();
});

it("takes a plain default written in the file, trimmed", async () => {
  writeFileSync(
    join(host.dataDir, "installation.json"),
    '{"defaultPasswords": {"startup": "  9876  ", "modification": "123123"}}',
  );
  expect(await verifyAppPassword("9876")).toBe(true);
  expect(await verifyAppPassword(" 9876")).toBe(false);
  expect(await verifyAccessPassword("123123")).toBe(true);
});
