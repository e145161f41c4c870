// A damaged database file at start, on the real host: the host's check finds it beside the start,
// the start asks the user before anything is written, and writes nothing when he stops there.
import { existsSync, statSync } from "node:fs";
import { join } from "node:path";
import { afterAll, afterEach, describe, expect, it, vi } from "vitest";
import type { TestHost } from "../../tests/support/host";
import { damageTablePage, fileDigest } from "./testing/damage";
import { freshStart, newHome, removeHome } from "./testing/dataLayer";
import type { DamagedFile } from "./fileChecks";

const MAIN_FILE = "gestion_commercial.db";

let host: TestHost | undefined;
const homes: string[] = [];
afterEach(async () => {
  await host?.stop();
  host = undefined;
  vi.restoreAllMocks();
});
afterAll(() => homes.forEach(removeHome));

// A data folder whose next start has something to write (an expense label an older version did not
// catalogue), with many clients; the main file damaged in the middle of the clients when `damaged`.
async function dataFolder(damaged: boolean): Promise<string> {
  const home = newHome();
  homes.push(home);
  const layer = await freshStart(home);
  const db = await layer.initDatabase();
  await db.execute(
    `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
     INSERT INTO clients (societe, nom, ville) SELECT printf('Société %04d', i), printf('Client %04d', i), 'Sfax' FROM n`,
  );
  await db.execute(
    "INSERT INTO depenses (date, compte, libelle, montant_ttc, type_reglement) VALUES ('2025-03-01', 'caisse', 'Loyer du dépôt', 800, 'espece')",
  );
  await layer.host.stop();
  if (damaged) damageTablePage(join(layer.host.dataDir, MAIN_FILE), "clients");
  return home;
}

async function startOn(home: string) {
  const layer = await freshStart(home);
  host = layer.host;
  const asked: DamagedFile[][] = [];
  return { ...layer, asked, file: join(layer.host.dataDir, MAIN_FILE) };
}

describe("the check of the database files at start", () => {
  it("puts a damaged file to the user before the start writes, and writes nothing when he stops", async () => {
    const home = await dataFolder(true);
    const layer = await startOn(home);
    const before = fileDigest(layer.file);
    const stop = new Error("Arrêté par l'utilisateur");
    await expect(
      layer.initDatabase({
        onDamage: async (damaged) => {
          layer.asked.push(damaged);
          throw stop;
        },
      }),
    ).rejects.toBe(stop);
    expect(layer.asked).toEqual([[{ path: `sqlite:${MAIN_FILE}`, fileName: MAIN_FILE, detail: expect.any(String) }]]);
    expect(layer.asked[0][0].detail).not.toBe("");

    await layer.host.stop();
    host = undefined;
    expect(fileDigest(layer.file)).toBe(before);
    const log = `${layer.file}-wal`;
    expect(existsSync(log) ? statSync(log).size : 0).toBe(0);
  });

  it("goes on at the user's decision, and a read of the damaged part says so in French", async () => {
    const home = await dataFolder(true);
    const layer = await startOn(home);
    const db = await layer.initDatabase({ onDamage: async (damaged) => void layer.asked.push(damaged) });
    expect(layer.asked).toHaveLength(1);
    expect(await db.select("SELECT label FROM depense_libelles")).toEqual([{ label: "Loyer du dépôt" }]);
    await expect(db.select("SELECT COUNT(*) AS n FROM clients WHERE ville = 'Sfax'")).rejects.toThrow(
      `Le fichier « ${layer.file} » est endommagé : une partie de son contenu ne peut plus être lue correctement. ` +
        "Remplacez-le par sa dernière sauvegarde complète. (SQLite error 11: database disk image is malformed)",
    );
  });

  it("asks nothing of a whole file", async () => {
    const home = await dataFolder(false);
    const layer = await startOn(home);
    const db = await layer.initDatabase({ onDamage: async (damaged) => void layer.asked.push(damaged) });
    expect(await db.select("SELECT COUNT(*) AS n FROM clients")).toEqual([{ n: 3000 }]);
    const { judgeDataFiles } = await import("./fileChecks");
    await judgeDataFiles();
    expect(layer.asked).toEqual([]);
  });
});
