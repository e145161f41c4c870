// The engine's failures a user can meet, on the real host and real files: the text the page shows
// is a French sentence, with the engine's own text after it for support.
import { chmodSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, afterEach, describe, expect, it, vi } from "vitest";
import type { TestHost } from "../../tests/support/host";
import { freshStart, newHome, removeHome } from "./testing/dataLayer";
import { fillDisk, smallDiskWrapper } from "./testing/fullDisk";
import { holdDatabase } from "./testing/otherProgram";

let host: TestHost | undefined;
const homes: string[] = [];
afterEach(async () => {
  await host?.stop();
  host = undefined;
});
afterAll(() => homes.forEach(removeHome));

function home(): string {
  const folder = newHome();
  homes.push(folder);
  return folder;
}
const dataFolder = (folder: string) => join(folder, ".local", "share", "data.velmora");

// The super-user writes into any folder whatever its mode: the program then runs without that
// right, as a user does.
const asAUser = process.getuid?.() === 0 ? ["setpriv", "--bounding-set", "-dac_override,-dac_read_search"] : [];

describe("French texts for the engine's failures", () => {
  it("says the disk is full when a save meets a full disk", async () => {
    const folder = home();
    const data = dataFolder(folder);
    const layer = await freshStart(folder, { wrapper: smallDiskWrapper(data) });
    host = layer.host;
    await fillDisk(await layer.initDatabase());
    const { saveAllSettings } = await import("../settings/services/settingsSave");
    const { loadCompanySettings } = await import("./companySettings");
    const settings = await loadCompanySettings();
    await expect(saveAllSettings({ ...settings, societe: "Sté Jasmin ".repeat(400) }, { names: [], chosenDefault: "" })).rejects.toThrow(
      `Le disque est plein : l'enregistrement dans « ${join(data, "gestion_commercial.db")} » n'a pas pu se faire. ` +
        "Libérez de la place sur le disque, puis recommencez. (SQLite error 13: database or disk is full)",
    );
  });

  it("says the file is read-only when the folder is not", async () => {
    const folder = home();
    const first = await freshStart(folder);
    await first.initDatabase();
    await first.host.stop();
    const file = join(dataFolder(folder), "gestion_commercial.db");
    chmodSync(file, 0o444);
    try {
      const layer = await freshStart(folder, { wrapper: asAUser });
      host = layer.host;
      const db = await layer.initDatabase();
      await expect(db.execute("UPDATE company_settings SET value = 'Sté Jasmin' WHERE key = 'societe'")).rejects.toBe(
        `Le fichier « ${file} » est en lecture seule : l'application ne peut pas y enregistrer. Donnez le droit ` +
          "d'écriture sur ce fichier, puis relancez l'application. (SQLite error 8: attempt to write a readonly database)",
      );
    } finally {
      chmodSync(file, 0o644);
    }
  });

  it("says the database is busy when another program holds it longer than the wait", async () => {
    const folder = home();
    const layer = await freshStart(folder);
    host = layer.host;
    const db = await layer.initDatabase();
    const file = join(dataFolder(folder), "gestion_commercial.db");
    // Another program takes the file for writing and keeps it until released.
    const held = await holdDatabase(file, ["BEGIN IMMEDIATE"]);
    try {
      await expect(db.execute("UPDATE company_settings SET value = 'Sté Jasmin' WHERE key = 'societe'")).rejects.toBe(
        `La base de données « ${file} » est occupée par une autre opération ou un autre programme : réessayez dans ` +
          "un instant. (SQLite error 5: database is locked)",
      );
    } finally {
      await held.release();
    }
  });

  // The data folder of an earlier start, or an empty one at the first start.
  it.each([
    ["with the files of an earlier start", true, "SQLite error 1544: attempt to write a readonly database"],
    ["at the first start", false, "SQLite error 14: unable to open database file"],
  ])("says the data folder is read-only %s", async (_case, earlier, engine) => {
    const folder = home();
    const data = dataFolder(folder);
    if (earlier) {
      const layer = await freshStart(folder);
      await layer.initDatabase();
      await layer.host.stop();
    } else {
      mkdirSync(data, { recursive: true });
    }
    chmodSync(data, 0o555);
    try {
      vi.resetModules();
      const { startHost } = await import("../../tests/support/host");
      host = await startHost({ home: folder, wrapper: asAUser });
      const { initDatabase } = await import("./init");
      // The host's refusal reaches the caller as its bare text.
      await expect(initDatabase()).rejects.toBe(
        `Le dossier « ${data} » est en lecture seule : l'application ne peut pas y créer ni y modifier ` +
          `« gestion_commercial.db ». Donnez le droit d'écriture sur ce dossier, puis relancez l'application. (${engine})`,
      );
    } finally {
      chmodSync(data, 0o755);
    }
  });
});
