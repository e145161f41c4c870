import { execFileSync } from "node:child_process";
import {
  copyFileSync,
  existsSync,
  lstatSync,
  mkdirSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { constants } from "node:fs";
import { open as openFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { TestHost } from "../../tests/support/host";
import type { InvokeArgs, Transport } from "../host/invoke";
import { damageTablePage } from "../data/testing/damage";
import { freshStart, newHome, removeHome } from "../data/testing/dataLayer";
import { dumpDatabase } from "../data/testing/snapshot";
import { readOutside } from "../../tests/support/sqliteOutside";

// The test run sets TZ=Africa/Tunis (UTC+1, no daylight saving).
const START = new Date(2025, 2, 1, 9, 5, 3);
const DAY_MS = 24 * 60 * 60 * 1000;
const MAIN_FILE = "gestion_commercial.db";
const CONSUMABLES_FILE = "gestion_commercial_consommables.db";

let host: TestHost | undefined;
const homes: string[] = [];
afterEach(async () => {
  await host?.stop();
  host = undefined;
  for (const home of homes.splice(0)) removeHome(home);
  vi.restoreAllMocks();
});

const at = (offsetMs: number) => () => new Date(START.getTime() + offsetMs);

// Every host answers the page's message boxes through the scripted stand-in, which writes down each
// box it shows (and answers none): the messages the user would see.
const dialogScript = (home: string) => join(home, "dialogs.json");
function messagesShown(home: string): { title: string; message: string; kind: string }[] {
  const log = `${dialogScript(home)}.log`;
  if (!existsSync(log)) return [];
  return readFileSync(log, "utf8")
    .split("\n")
    .filter((line) => line !== "")
    .map((line) => JSON.parse(line) as { title: string; message: string; kind: string });
}

// A start of the program on `home` (a new folder by default), the data layer started; `env` adds to
// the host's environment.
async function start(home = newHome(), env: Record<string, string> = {}) {
  if (!homes.includes(home)) homes.push(home);
  const layer = await freshStart(home, { env: { VELMORA_DIALOG_SCRIPT: dialogScript(home), ...env } });
  host = layer.host;
  await layer.initDatabase({ onDamage: async () => undefined });
  const places = await import("./backupPlaces");
  return {
    ...layer,
    ...(await import("./autoBackup")),
    ...(await import("./backup")),
    ...(await import("./backupMarker")),
    root: join(layer.host.dataHome, places.BACKUP_ROOT),
    marker: join(layer.host.dataDir, ".last_backup.json"),
    messages: () => messagesShown(home),
  };
}

const folders = (root: string) => (existsSync(root) && statSync(root).isDirectory() ? readdirSync(root).sort() : []);

// Puts the copies in the data folder of a new host and opens them through its bridge, as a
// restore would.
async function openCopies(folder: string) {
  await host?.stop();
  const home = newHome();
  homes.push(home);
  const dataDir = join(home, ".local", "share", "data.velmora");
  mkdirSync(dataDir, { recursive: true });
  for (const file of readdirSync(folder)) copyFileSync(join(folder, file), join(dataDir, file));
  vi.resetModules();
  const { startHost } = await import("../../tests/support/host");
  host = await startHost({ home });
  const { Database } = await import("../data/database");
  return {
    main: await Database.load(`sqlite:${MAIN_FILE}`),
    consumables: await Database.load(`sqlite:${CONSUMABLES_FILE}`),
  };
}

describe("automatic backup", () => {
  it("backs up both files at the first start, then again only once seven days have passed", async () => {
    const layer = await start();
    await layer.main.execute("UPDATE company_settings SET value = ? WHERE key = 'societe'", ["Société Test"]);
    const consumables = layer.handles.getConsumablesDatabase();
    await consumables.execute("INSERT INTO schema_meta (key, value) VALUES ('probe', 'copiée')");
    const log = vi.spyOn(console, "log");
    const repeat = vi.fn();

    layer.startAutoBackup({ now: at(0), repeat });
    await vi.waitFor(() => expect(log).toHaveBeenCalledWith("[backup] Automatic backup completed."), { timeout: 15_000 });
    layer.startAutoBackup({ now: at(0), repeat });
    expect(repeat).toHaveBeenCalledTimes(1);
    expect(repeat).toHaveBeenCalledWith(expect.any(Function), 30_000);

    const first = "sauvegarde-2025-03-01_09-05-03";
    expect(folders(layer.root)).toEqual([first]);
    expect(readdirSync(join(layer.root, first)).sort()).toEqual([MAIN_FILE, CONSUMABLES_FILE]);
    expect(readFileSync(layer.marker, "utf8")).toBe('{"lastBackupAt":"2025-03-01T08:05:03.000Z"}');
    const expected = { main: await dumpDatabase(layer.main), consumables: await dumpDatabase(consumables) };

    await layer.runBackupCheck(at(7 * DAY_MS - 1000));
    expect(folders(layer.root)).toEqual([first]);
    await layer.runBackupCheck(at(7 * DAY_MS));
    expect(folders(layer.root)).toEqual([first, "sauvegarde-2025-03-08_09-05-03"]);
    expect(readFileSync(layer.marker, "utf8")).toBe('{"lastBackupAt":"2025-03-08T08:05:03.000Z"}');

    expect(layer.messages()).toEqual([]);
    const copies = await openCopies(join(layer.root, first));
    expect({ main: await dumpDatabase(copies.main), consumables: await dumpDatabase(copies.consumables) }).toEqual(expected);
  });

  it("backs up into the folder the backup root links to, whole, and names it as the last whole backup", async () => {
    const layer = await start();
    await layer.main.execute("UPDATE company_settings SET value = ? WHERE key = 'societe'", ["Société Déplacée"]);
    // The backups moved onto another disk: the root is a link the user made to a folder there.
    const disk = newHome();
    homes.push(disk);
    const moved = join(disk, "Sauvegardes Velmora");
    mkdirSync(moved);
    symlinkSync(moved, layer.root);
    const log = vi.spyOn(console, "log");

    await layer.runBackupCheck(at(0));
    expect(log).toHaveBeenCalledWith("[backup] Automatic backup completed.");
    const first = "sauvegarde-2025-03-01_09-05-03";
    expect(lstatSync(layer.root).isSymbolicLink()).toBe(true);
    expect(readdirSync(moved)).toEqual([first]);
    expect(readdirSync(join(moved, first)).sort()).toEqual([MAIN_FILE, CONSUMABLES_FILE]);
    const { findLastWholeBackup } = await import("./lastBackup");
    expect(await findLastWholeBackup()).toEqual({ folder: join(layer.root, first), at: START });
    expect(layer.messages()).toEqual([]);
    const expected = { main: await dumpDatabase(layer.main), consumables: await dumpDatabase(layer.handles.getConsumablesDatabase()) };

    const copies = await openCopies(join(moved, first));
    expect({ main: await dumpDatabase(copies.main), consumables: await dumpDatabase(copies.consumables) }).toEqual(expected);
  });

  it("reads the last backup time from the data folder, else the backup root, and refuses markers it cannot trust", async () => {
    const layer = await start();
    const rootMarker = join(layer.root, ".last_backup.json");
    const now = START.getTime();
    const stamp = (offset: number) => JSON.stringify({ lastBackupAt: new Date(now + offset).toISOString() });
    const cases: { name: string; data?: string; root?: string; expected: number }[] = [
      { name: "no marker", expected: 0 },
      { name: "not JSON", data: "{lastBackupAt", expected: 0 },
      { name: "no key", data: "{}", expected: 0 },
      { name: "not a time", data: '{"lastBackupAt":"hier"}', root: stamp(-DAY_MS), expected: 0 },
      { name: "in the data folder", data: stamp(-DAY_MS), root: stamp(-2 * DAY_MS), expected: now - DAY_MS },
      { name: "only in the backup root", root: stamp(-2 * DAY_MS), expected: now - 2 * DAY_MS },
      { name: "within 7 days ahead", data: stamp(3 * DAY_MS), expected: now + 3 * DAY_MS },
      { name: "more than 7 days ahead", data: stamp(8 * DAY_MS), expected: 0 },
    ];
    mkdirSync(layer.root, { recursive: true });
    for (const c of cases) {
      rmSync(layer.marker, { force: true });
      rmSync(rootMarker, { force: true });
      if (c.data !== undefined) writeFileSync(layer.marker, c.data);
      if (c.root !== undefined) writeFileSync(rootMarker, c.root);
      expect({ name: c.name, time: await layer.readLastBackupTime(now) }).toEqual({ name: c.name, time: c.expected });
    }
  });

  it("backs up the file that exists when the other is missing", async () => {
    const home = newHome();
    homes.push(home);
    const layer = await freshStart(home, { env: { VELMORA_DIALOG_SCRIPT: dialogScript(home) } });
    host = layer.host;
    layer.handles.setDatabase(layer.main); // the consumables file was never opened
    const { performBackup } = await import("./backup");
    const warn = vi.spyOn(console, "warn");
    const error = vi.spyOn(console, "error");

    await performBackup(at(0));
    expect(warn).not.toHaveBeenCalled();
    expect(error).not.toHaveBeenCalled();
    const root = join(layer.host.dataHome, "data.velmora.sauvegarde");
    expect(readdirSync(join(root, "sauvegarde-2025-03-01_09-05-03"))).toEqual([MAIN_FILE]);
    expect(readFileSync(join(layer.host.dataDir, ".last_backup.json"), "utf8")).toBe(
      '{"lastBackupAt":"2025-03-01T08:05:03.000Z"}',
    );
  });

  // Each fault makes the backup fail, told to the user in French alone; the marker keeps the time
  // of the last whole backup, the checks within the retry delay make no new folder, and the first
  // check after it backs up.
  const dated = (root: string) => join(root, "sauvegarde-2025-03-01_09-05-03");
  const failed = "La sauvegarde automatique des données n'a pas pu se faire.";
  // A folder on a disk that is not plugged in.
  const unplugged = (root: string) => join(dirname(root), "Disque externe", "Sauvegardes");
  const faults: {
    name: string;
    setUp: (root: string, marker: string) => void;
    clear: (root: string, marker: string) => void;
    told: (root: string, marker: string) => string; // the failure as the message says it
    oldMarkerInRoot?: boolean; // where the marker of the last whole backup lies
    whole?: string; // the folder of whole copies the backup made before it failed
  }[] = [
    {
      name: "the dated folder exists already",
      setUp: (root) => mkdirSync(join(dated(root), MAIN_FILE), { recursive: true }),
      clear: () => undefined,
      told: (root) => `${failed} Impossible de faire la sauvegarde dans « ${dated(root)} » : elle existe déjà.`,
    },
    {
      name: "the backup root cannot be made",
      setUp: (root) => writeFileSync(root, ""),
      clear: (root) => rmSync(root),
      told: (root) =>
        `${failed} Impossible de faire la sauvegarde dans « ${dated(root)} » : le chemin « ${root} » ne mène pas à un dossier : un fichier ou un lien a pris la place d'un dossier.`,
    },
    {
      name: "the backup root links to a folder on a disk not plugged in",
      setUp: (root) => symlinkSync(unplugged(root), root),
      clear: (root) => mkdirSync(unplugged(root), { recursive: true }),
      told: (root) =>
        `${failed} Chemin refusé : « ${root} » est un lien vers « ${unplugged(root)} », qui n'existe pas : branchez le disque qui le porte, ou refaites le lien.`,
    },
    {
      name: "the marker cannot be written",
      setUp: (_root, marker) => mkdirSync(marker),
      clear: (_root, marker) => rmSync(marker, { recursive: true }),
      told: (_root, marker) => `${failed} La date de cette sauvegarde n'a pas pu être notée dans « ${marker} ».`,
      oldMarkerInRoot: true,
      whole: "sauvegarde-2025-03-01_09-05-03",
    },
  ];

  it.each(faults)("retries after a failed backup: $name", async (fault) => {
    const layer = await start();
    const lastBackup = START.getTime() - 8 * DAY_MS;
    const markerText = JSON.stringify({ lastBackupAt: new Date(lastBackup).toISOString() });
    if (fault.oldMarkerInRoot) {
      mkdirSync(layer.root, { recursive: true });
      writeFileSync(join(layer.root, ".last_backup.json"), markerText);
    } else {
      writeFileSync(layer.marker, markerText);
    }
    fault.setUp(layer.root, layer.marker);
    const before = folders(layer.root);
    const error = vi.spyOn(console, "error");
    const log = vi.spyOn(console, "log");

    await layer.runBackupCheck(at(0));
    expect(error).toHaveBeenCalledWith("[backup] Backup check failed:", expect.anything());
    expect(log).not.toHaveBeenCalledWith("[backup] Automatic backup completed.");
    expect(await layer.readLastBackupTime(START.getTime())).toBe(lastBackup);
    // A dated folder holds every copy or does not exist.
    const after = [...before, ...(fault.whole ? [fault.whole] : [])].sort();
    expect(folders(layer.root)).toEqual(after);
    if (fault.whole) expect(readdirSync(join(layer.root, fault.whole)).sort()).toEqual([MAIN_FILE, CONSUMABLES_FILE]);
    await vi.waitFor(() => expect(layer.messages()).toHaveLength(1), { timeout: 30_000 });
    expect(layer.messages()[0].message.split("\n\n")[0]).toBe(fault.told(layer.root, layer.marker));

    const failures = error.mock.calls.length;
    await layer.runBackupCheck(at(60_000));
    await layer.runBackupCheck(at(layer.RETRY_DELAY_MS - 1000));
    expect(folders(layer.root)).toEqual(after);
    expect(error).toHaveBeenCalledTimes(failures);

    fault.clear(layer.root, layer.marker);
    await layer.runBackupCheck(at(layer.RETRY_DELAY_MS));
    expect(log).toHaveBeenCalledWith("[backup] Automatic backup completed.");
    expect(await layer.readLastBackupTime(START.getTime())).toBe(START.getTime() + layer.RETRY_DELAY_MS);
    const retried = join(layer.root, "sauvegarde-2025-03-01_09-15-03");
    expect(readdirSync(retried).sort()).toEqual([MAIN_FILE, CONSUMABLES_FILE]);
    expect(layer.messages()).toHaveLength(1);
  });

  it("tells the first failure of a damaged file once, with the last whole backup, and leaves no folder", async () => {
    // A whole backup eight days ago, then the main file damaged while the program was closed.
    const first = await start();
    await first.main.execute(
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
       INSERT INTO clients (societe, nom) SELECT printf('Société %04d', i), '' FROM n`,
    );
    await first.performBackup(at(-8 * DAY_MS));
    await first.host.stop();
    damageTablePage(join(first.host.dataDir, MAIN_FILE), "clients");

    const layer = await start(first.host.home);
    const marker = readFileSync(layer.marker, "utf8");
    const before = folders(layer.root);
    expect(before).toEqual(["sauvegarde-2025-02-21_09-05-03"]);
    await layer.runBackupCheck(at(0));
    await vi.waitFor(() => expect(layer.messages()).toHaveLength(1), { timeout: 30_000 });
    const [shown] = layer.messages();
    expect(shown.title).toBe("Sauvegarde automatique");
    expect(shown.kind).toBe("error");
    const lines = shown.message.split("\n\n");
    expect(lines[0]).toMatch(
      new RegExp(
        "^La sauvegarde automatique des données n'a pas pu se faire\\. Impossible de faire la sauvegarde dans « .*/sauvegarde-2025-03-01_09-05-03 » : " +
          `Le fichier « .*/${MAIN_FILE} » est endommagé : une partie de son contenu ne peut plus être lue correctement\\. ` +
          "Remplacez-le par sa dernière sauvegarde complète\\. Il ne passe pas la vérification d'intégrité\\.$",
      ),
    );
    expect(lines.slice(1)).toEqual([
      `Dernière sauvegarde complète : le 21/02/2025 à 09:05:03, dans le dossier « ${join(layer.root, before[0])} ».`,
      "L'application réessaiera dans 10 minutes ; ce message ne reviendra pas avant qu'une sauvegarde ait réussi.",
    ]);
    expect(folders(layer.root)).toEqual(before);
    expect(readFileSync(layer.marker, "utf8")).toBe(marker);

    // The fault lasts: the retry fails again, in silence, and still leaves no folder.
    await layer.runBackupCheck(at(layer.RETRY_DELAY_MS));
    expect(folders(layer.root)).toEqual(before);
    expect(readFileSync(layer.marker, "utf8")).toBe(marker);
    expect(layer.messages()).toHaveLength(1);
  });

  it("leaves no dated folder when killed in the middle of a backup, and the next start makes a whole one", async () => {
    const home = newHome();
    const pause = join(home, "pause");
    execFileSync("mkfifo", [pause]);
    const layer = await start(home, { VELMORA_BACKUP_PAUSE: pause });
    await layer.main.execute("UPDATE company_settings SET value = ? WHERE key = 'societe'", ["Sauvegardée"]);
    const backup = layer.performBackup(at(0)).then(
      () => "ended",
      () => "failed",
    );
    // The host opens the pipe once the first copy is written and waits for it: kill it there.
    const paused = openFile(pause, "w");
    const reached = await Promise.race([paused.then(() => "paused"), backup]);
    const exited = new Promise((resolve) => layer.host.process.once("exit", resolve));
    layer.host.process.kill("SIGKILL");
    await exited;
    // A program that never paused leaves the pipe's writer waiting: a reader lets it go.
    if (reached !== "paused") await (await openFile(pause, constants.O_RDONLY | constants.O_NONBLOCK)).close();
    await (await paused).close();
    expect(reached).toBe("paused");
    expect(folders(layer.root).filter((name) => !name.startsWith("."))).toEqual([]);
    expect(existsSync(layer.marker)).toBe(false);

    const again = await start(home);
    await again.runBackupCheck(at(60_000));
    expect(folders(again.root)).toEqual(["sauvegarde-2025-03-01_09-06-03"]);
    const copies = await openCopies(join(again.root, "sauvegarde-2025-03-01_09-06-03"));
    expect(await copies.main.select("SELECT value FROM company_settings WHERE key = 'societe'")).toEqual([
      { value: "Sauvegardée" },
    ]);
  });

  it("takes a consistent copy while the page keeps writing, one backup at a time", async () => {
    const layer = await start();
    const { main } = layer;
    await main.execute("CREATE TABLE load_rows (id INTEGER PRIMARY KEY, payload TEXT NOT NULL)");
    await main.execute("CREATE TABLE load_total (n INTEGER NOT NULL)");
    await main.execute("INSERT INTO load_total (n) VALUES (0)");

    // Every host call in the order it leaves the page.
    const calls: InvokeArgs[] = [];
    const { setTransport } = await import("../host/invoke");
    const inner = layer.host.transport;
    const recording: Transport = {
      send: (cmd, args) => {
        calls.push({ cmd, ...args });
        return inner.send(cmd, args);
      },
    };
    setTransport(recording);

    // Large rows, so that the engine checkpoints by itself now and then while the page writes.
    const payload = "x".repeat(200_000);
    let committed = 0;
    let stop = false;
    const writer = (async () => {
      while (!stop) {
        await main.transaction(async (tx) => {
          await tx.execute("INSERT INTO load_rows (payload) VALUES (?)", [payload]);
          await tx.execute("UPDATE load_total SET n = n + 1");
        });
        committed += 1;
      }
    })();
    await vi.waitFor(() => expect(committed).toBeGreaterThanOrEqual(20), { timeout: 20_000 });

    const before = committed;
    const error = vi.spyOn(console, "error");
    await Promise.all([layer.performBackup(at(0)), layer.performBackup(at(1000))]);
    const afterBackup = committed;
    await vi.waitFor(() => expect(committed).toBeGreaterThan(afterBackup + 2), { timeout: 20_000 });
    stop = true;
    await writer;
    const end = committed;

    expect(folders(layer.root)).toEqual(["sauvegarde-2025-03-01_09-05-03"]);
    expect(error).not.toHaveBeenCalled();
    // Both files are copied by SQLite, in one call; no file command names a database.
    const namesADatabase = (c: InvokeArgs) => JSON.stringify(c).includes("gestion_commercial");
    expect(calls.filter((c) => c.cmd === "plugin:sql|backup")).toEqual([
      {
        cmd: "plugin:sql|backup",
        dbs: [`sqlite:${MAIN_FILE}`, `sqlite:${CONSUMABLES_FILE}`],
        path: "data.velmora.sauvegarde/sauvegarde-2025-03-01_09-05-03",
        options: { baseDir: "Config" },
      },
    ]);
    expect(calls.filter((c) => String(c.cmd).startsWith("plugin:fs|") && namesADatabase(c))).toEqual([]);

    const copies = await openCopies(join(layer.root, "sauvegarde-2025-03-01_09-05-03"));
    for (const db of [copies.main, copies.consumables]) {
      expect(await db.select("PRAGMA integrity_check")).toEqual([{ integrity_check: "ok" }]);
    }
    const [{ n }] = await copies.main.select<{ n: number }>("SELECT n FROM load_total");
    const [rows] = await copies.main.select<{ count: number; last: number }>(
      "SELECT COUNT(*) AS count, MAX(id) AS last FROM load_rows",
    );
    expect(rows).toEqual({ count: n, last: n });
    expect(n).toBeGreaterThanOrEqual(before);
    expect(n).toBeLessThanOrEqual(end);
  });
});

type Layer = Awaited<ReturnType<typeof start>>;

async function hostAnswer(host: TestHost, cmd: string, args: Record<string, unknown>): Promise<unknown> {
  const envelope = JSON.parse(await host.transport.send(cmd, args)) as { ok: boolean; value: unknown };
  if (!envelope.ok) throw new Error(`${cmd} refused: ${String(envelope.value)}`);
  return envelope.value;
}

// The program started a second time on the same data folder, with the main file loaded; the page's
// transport stays bound to the first program.
async function secondProgram(layer: Layer) {
  const { startHost } = await import("../../tests/support/host");
  const { setTransport } = await import("../host/invoke");
  const second = await startHost({ home: layer.host.home });
  setTransport(layer.host.transport);
  const db = `sqlite:${MAIN_FILE}`;
  await hostAnswer(second, "plugin:sql|load", { db });
  return {
    sql: (command: "execute" | "select", query: string, values: unknown[] = []) =>
      hostAnswer(second, `plugin:sql|${command}`, { db, query, values }),
    // Ends normally, closing its files; stopping a host unbinds the transport.
    async stop() {
      await second.stop();
      setTransport(layer.host.transport);
    },
  };
}

// Kills the host with SIGKILL, then opens the main file afresh: its integrity check, then the rows
// of `query`.
async function killAndReopen(layer: Layer, query: string): Promise<unknown[][][]> {
  const exited = new Promise((resolve) => layer.host.process.once("exit", resolve));
  layer.host.process.kill("SIGKILL");
  await exited;
  return readOutside(join(layer.host.dataDir, MAIN_FILE), "PRAGMA integrity_check", query);
}

describe("the database files after a backup", () => {
  // Once the backup is done, something else opens and closes the main file: an outside SQLite
  // reader, or the program started a second time on the same data folder.
  const closers: { name: string; openAndClose: (layer: Layer) => Promise<void> }[] = [
    {
      name: "an outside reader",
      openAndClose: async (layer) => {
        readOutside(join(layer.host.dataDir, MAIN_FILE), "SELECT COUNT(*) FROM company_settings");
      },
    },
    {
      name: "a second start",
      openAndClose: async (layer) => {
        const second = await secondProgram(layer);
        await second.sql("select", "SELECT COUNT(*) AS n FROM company_settings");
        await second.stop();
      },
    },
  ];

  it.each(closers)("keeps what the host commits after $name closed the main file, through a kill", async ({ openAndClose }) => {
    const layer = await start();
    await layer.performBackup(at(0));
    await openAndClose(layer);
    await layer.main.execute("UPDATE company_settings SET value = ? WHERE key = 'societe'", ["Écrite après la sauvegarde"]);
    expect(await killAndReopen(layer, "SELECT value FROM company_settings WHERE key = 'societe'")).toEqual([
      [["ok"]],
      [["Écrite après la sauvegarde"]],
    ]);
  });

  it("keeps the writes of two programs running on one data folder, through a normal end and a kill", async () => {
    const layer = await start();
    await layer.performBackup(at(0));
    const second = await secondProgram(layer);
    await layer.main.execute("CREATE TABLE both_programs (id INTEGER PRIMARY KEY, writer TEXT NOT NULL)");

    const insert = "INSERT INTO both_programs (writer) VALUES (?)";
    for (let round = 0; round < 10; round += 1) {
      await Promise.all([
        layer.main.transaction(async (tx) => {
          await tx.execute(insert, ["premier"]);
          await tx.execute(insert, ["premier"]);
        }),
        second.sql("execute", insert, ["second"]),
      ]);
    }
    await second.stop();
    await layer.main.execute(insert, ["premier"]);
    expect(await killAndReopen(layer, "SELECT writer, COUNT(*) FROM both_programs GROUP BY writer ORDER BY writer")).toEqual([
      [["ok"]],
      [
        ["premier", 21],
        ["second", 10],
      ],
    ]);
  });
});
