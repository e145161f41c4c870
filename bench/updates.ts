// A 50 MiB package from a loopback HTTPS server: check, download, verification and installation
// over a copy of the program, with the intervals between progress events (at most one per 100 ms).
// Target: under 3 s from the check to the installed file.
// Run: bench/run.sh updates
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { randomBytes } from "node:crypto";
import { Channel } from "../ui/host/channel";
import { invoke } from "../ui/host/invoke";
import { startHost } from "../tests/support/host";
import { installedCopy, makeSigningKey, publish, signPackage, startUpdateServer } from "../tests/support/updates";
import type { DownloadEvent } from "../ui/host/commands";

const server = await startUpdateServer();
const keys = mkdtempSync(join(tmpdir(), "velmora-bench-keys-"));
const copy = installedCopy();
try {
  const key = makeSigningKey(keys);
  const packageFile = join(server.site, "velmora-2.0.0");
  writeFileSync(packageFile, randomBytes(50 << 20));
  publish(server, { version: "2.0.0", name: "velmora-2.0.0", signature: signPackage(key, packageFile, "2.0.0") });
  const host = await startHost({
    executable: copy.executable,
    env: { VELMORA_UPDATE_ENDPOINT: server.endpoint, VELMORA_UPDATE_PUBKEY: key.pubkey, SSL_CERT_FILE: server.ca },
  });
  try {
    const progressTimes: number[] = [];
    const started = performance.now();
    const update = await invoke("plugin:updater|check", {});
    if (!update) throw new Error("no update offered");
    const checked = performance.now();
    await invoke("plugin:updater|download_and_install", {
      rid: update.rid,
      channel: new Channel<DownloadEvent>((event) => {
        if (event.event === "Progress") progressTimes.push(performance.now());
      }),
    });
    const total = performance.now() - started;
    const gaps = progressTimes.slice(1).map((time, i) => time - progressTimes[i]);
    console.log(`check ${(checked - started).toFixed(0)} ms, check to installed ${total.toFixed(0)} ms (target < 3000)`);
    console.log(`${progressTimes.length} progress events, smallest gap where received ${Math.min(...gaps).toFixed(0)} ms (sent at least 100 ms apart)`);
  } finally {
    await host.stop();
  }
} finally {
  await server.stop();
  copy.remove();
  rmSync(keys, { recursive: true, force: true });
}
