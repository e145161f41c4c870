import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { Channel } from "../../host/channel";
import { invoke, invokeUnchecked } from "../../host/invoke";
import { startHost, type TestHost } from "../../../tests/support/host";
import {
  installedCopy,
  makeSigningKey,
  publish,
  signPackage,
  startUpdateServer,
  type SigningKey,
  type UpdateServer,
} from "../../../tests/support/updates";
import {
  checkForUpdate,
  classifyCheckFailure,
  classifyInstallFailure,
  downloadAndInstall,
  progressReporter,
  type DownloadEvent,
  type UpdateHandle,
} from "./updater";

describe("failure classification", () => {
  it.each([
    ["connect failed: bad signature", "NO_INTERNET", "INVALID_SIGNATURE"],
    ["pubkey rejected", "INVALID_SIGNATURE", "INSTALL_FAILED"],
    ["download stopped", "FETCH_FAILED", "DOWNLOAD_FAILED"],
    ["Connection refused by DNS", "FETCH_FAILED", "INSTALL_FAILED"],
    ["could not verify", "INVALID_SIGNATURE", "INVALID_SIGNATURE"],
    ["tls handshake", "NO_INTERNET", "INSTALL_FAILED"],
    ["disk full", "FETCH_FAILED", "INSTALL_FAILED"],
  ])("%s", (text, onCheck, onInstall) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(classifyCheckFailure(text)).toBe(onCheck);
    expect(classifyInstallFailure(text)).toBe(onInstall);
  });

  it("reads an error object as its name and message", () => {
    expect(classifyCheckFailure(new TypeError("fetch failed"))).toBe("NO_INTERNET");
    expect(classifyInstallFailure(new Error("x"))).toBe("INSTALL_FAILED");
  });
});

describe("download progress", () => {
  const run = (events: DownloadEvent[]) => {
    const reports: number[] = [];
    const report = progressReporter((percent) => reports.push(percent));
    events.forEach(report);
    return reports;
  };
  const chunks = (...lengths: number[]): DownloadEvent[] =>
    lengths.map((chunkLength) => ({ event: "Progress", data: { chunkLength } }));

  it("reports whole percentages of the announced size, capped at 100", () => {
    expect(
      run([{ event: "Started", data: { contentLength: 1000 } }, ...chunks(300, 300, 300, 100), { event: "Finished" }]),
    ).toEqual([0, 30, 60, 90, 100, 100]);
    expect(run([{ event: "Started", data: { contentLength: 1000 } }, ...chunks(1005, 10)])).toEqual([0, 100, 100]);
    expect(run([{ event: "Started", data: { contentLength: 8 } }, ...chunks(1)])).toEqual([0, 13]);
  });

  it("reports 50 while the size is unknown", () => {
    expect(run([{ event: "Started", data: { contentLength: null } }, ...chunks(10, 20), { event: "Finished" }])).toEqual([
      0, 50, 50, 100,
    ]);
  });
});

// A host running from a copy of the program, asking a loopback HTTPS update server that trusts a
// key made for the test. The package is a small script that records that it ran.
describe("updates against a loopback server", () => {
  let server: UpdateServer;
  let keys: string;
  let key: SigningKey;
  let otherKey: SigningKey;
  let copy: ReturnType<typeof installedCopy>;
  let host: TestHost;
  let marker: string;
  let packageFile: string;
  let programBytes: Buffer;
  let listing: string[];
  const untouched = () => {
    expect(readFileSync(copy.executable).equals(programBytes)).toBe(true);
    expect(readdirSync(copy.folder).sort()).toEqual(listing);
  };

  beforeAll(async () => {
    server = await startUpdateServer();
    keys = mkdtempSync(join(tmpdir(), "velmora-keys-"));
    key = makeSigningKey(keys);
    otherKey = makeSigningKey(keys, "other");
    copy = installedCopy();
    programBytes = readFileSync(copy.executable);
    listing = readdirSync(copy.folder).sort();
    marker = join(keys, "restarted");
    packageFile = join(server.site, "velmora-1.1.0");
    writeFileSync(packageFile, `#!/bin/sh\necho "$@" > "${marker}"\n`);
    host = await startHost({
      executable: copy.executable,
      env: { VELMORA_UPDATE_ENDPOINT: server.endpoint, VELMORA_UPDATE_PUBKEY: key.pubkey, SSL_CERT_FILE: server.ca },
    });
  });

  afterAll(async () => {
    await host?.stop();
    await server?.stop();
    if (copy) unfreeze(copy.folder);
    copy?.remove();
    rmSync(keys, { recursive: true, force: true });
  });

  const available = async (): Promise<UpdateHandle> => {
    const result = await checkForUpdate();
    if (result.status !== "available") throw new Error(`no update: ${JSON.stringify(result)}`);
    return result.update;
  };
  // The host's own text for a failed installation.
  const installFailure = (update: UpdateHandle) =>
    invokeUnchecked("plugin:updater|download_and_install", { rid: update.rid, channel: new Channel(() => {}) }).then(
      () => "installed",
      (text: unknown) => String(text),
    );

  it("finds nothing newer in the same or an older version", async () => {
    for (const version of ["1.0.8", "1.0.7", "1.0.8+rebuild"]) {
      publish(server, { version, name: "velmora-1.1.0", signature: signPackage(key, packageFile, version) });
      await expect(checkForUpdate()).resolves.toEqual({ status: "up-to-date" });
    }
  });

  it("refuses a description it cannot read", async () => {
    writeFileSync(join(server.site, "updates", "latest.json"), "<html>");
    const text = await invoke("plugin:updater|check", {}).catch((failure: unknown) => String(failure));
    expect(text).toMatch(/^update description invalid: /);
    vi.spyOn(console, "error").mockImplementation(() => {});
    await expect(checkForUpdate()).resolves.toMatchObject({ status: "error", code: "FETCH_FAILED" });
  });

  it("refuses a package signed by another key, or signed for another version, and keeps the program", async () => {
    publish(server, { version: "1.1.0", name: "velmora-1.1.0", signature: signPackage(otherKey, packageFile, "1.1.0") });
    const update = await available();
    expect(update).toMatchObject({ currentVersion: "1.0.8", version: "1.1.0", notes: "Corrections" });
    const text = await installFailure(update);
    expect(text).toMatch(/^signature mismatch: /);
    expect(classifyInstallFailure(text)).toBe("INVALID_SIGNATURE");

    // An older package served as the new version: its signature names the old version.
    publish(server, { version: "1.1.0", name: "velmora-1.1.0", signature: signPackage(key, packageFile, "1.0.9") });
    await expect(downloadAndInstall(await available())).resolves.toMatchObject({ ok: false, code: "INVALID_SIGNATURE" });
    untouched();
  });

  it("reports a cut download", async () => {
    const signature = signPackage(key, packageFile, "1.1.0");
    publish(server, { version: "1.1.0", name: "velmora-1.1.0", signature, path: "/cut/velmora-1.1.0" });
    const text = await installFailure(await available());
    expect(text).toMatch(/^network error during download: /);
    expect(classifyInstallFailure(text)).toBe("DOWNLOAD_FAILED");
    untouched();
  });

  it("refuses at once when the program's folder cannot be written, fetching nothing", async () => {
    publish(server, { version: "1.1.0", name: "velmora-1.1.0", signature: signPackage(key, packageFile, "1.1.0") });
    const update = await available();
    const before = server.requests().length;
    freeze(copy.folder);
    try {
      const text = await installFailure(update);
      expect(text).toMatch(/^cannot replace executable: /);
      expect(classifyInstallFailure(text)).toBe("INSTALL_FAILED");
    } finally {
      unfreeze(copy.folder);
    }
    expect(server.requests().slice(before)).toEqual([]);
    untouched();
  });

  it("installs a newer signed version in place and restarts into it", async () => {
    const bytes = readFileSync(packageFile);
    publish(server, { version: "1.1.0", name: "velmora-1.1.0", signature: signPackage(key, packageFile, "1.1.0") });
    const percents: number[] = [];
    const exited = new Promise((resolve) => host.process.once("exit", resolve));
    await expect(downloadAndInstall(await available(), (percent) => percents.push(percent))).resolves.toEqual({ ok: true });
    expect(percents[0]).toBe(0);
    expect(percents.at(-1)).toBe(100);
    expect(readFileSync(copy.executable)).toEqual(bytes);
    expect(statSync(copy.executable).mode & 0o777).toBe(0o755);
    expect(readdirSync(copy.folder).sort()).toEqual(listing);
    // The restart ended this program and ran the file now in place, with the same arguments.
    await exited;
    await expect.poll(() => existsSync(marker) && readFileSync(marker, "utf8"), { timeout: 10000 }).toBe("--serve\n");
  });
});

describe("without an update server", () => {
  it("answers NO_INTERNET and goes on answering", async () => {
    const host = await startHost();
    try {
      const text = await invoke("plugin:updater|check", {}).catch((failure: unknown) => String(failure));
      expect(text).toMatch(/^network error: /);
      await expect(checkForUpdate()).resolves.toEqual({
        status: "error",
        code: "NO_INTERNET",
        message: "Impossible de vérifier les mises à jour. Vérifiez votre connexion Internet.",
      });
      await expect(invoke("plugin:app|version")).resolves.toBe("1.0.8");
    } finally {
      await host.stop();
    }
  });
});

// A folder nobody may write: its mode, and for root (whom modes do not stop) the immutable flag.
function freeze(folder: string) {
  execFileSync("chmod", ["0555", folder]);
  if (process.getuid?.() === 0) execFileSync("chattr", ["+i", folder]);
}

function unfreeze(folder: string) {
  if (process.getuid?.() === 0) execFileSync("chattr", ["-i", folder], { stdio: "ignore" });
  execFileSync("chmod", ["0755", folder]);
}
