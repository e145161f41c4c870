// Start-up and round-trip figures of the host, side by side in one run:
//   process start -> first answered invocation, browser mode and window (under Xvfb when DISPLAY is set);
//   median round trip of an empty invocation over HTTP keep-alive.
// Run: bench/run.sh foundation
import { spawn } from "node:child_process";
import http from "node:http";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { invoke } from "../ui/host/invoke";
import { startHost, VELMORA_EXECUTABLE } from "../tests/support/host";
import { median } from "./support/stats";

async function browserModeStart(): Promise<number> {
  const started = performance.now();
  const host = await startHost();
  await invoke("plugin:app|version");
  const elapsed = performance.now() - started;
  await host.stop();
  return elapsed;
}

async function windowStart(): Promise<number | undefined> {
  if (!process.env.DISPLAY) return undefined;
  const home = mkdtempSync(join(tmpdir(), "velmora-bench-"));
  const started = performance.now();
  await new Promise<void>((resolve, reject) => {
    const child = spawn(VELMORA_EXECUTABLE, [], {
      env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, "share"), VELMORA_EXIT_AFTER_FIRST_ANSWER: "1" },
      stdio: "ignore",
    });
    child.on("exit", (code) => (code === 0 ? resolve() : reject(new Error(`window exited with ${code}`))));
  });
  const elapsed = performance.now() - started;
  rmSync(home, { recursive: true, force: true });
  return elapsed;
}

// Node's fetch adds about half a millisecond of its own per call, so the transport is measured with a
// plain keep-alive HTTP client, as a browser page holds its connection open.
async function roundTrips(count: number): Promise<{ raw: number; fetch: number }> {
  const host = await startHost();
  const url = new URL(host.baseUrl);
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  const post = (path: string, body: string) =>
    new Promise<string>((resolve, reject) => {
      const request = http.request(
        {
          host: url.hostname,
          port: url.port,
          path,
          method: "POST",
          agent,
          headers: {
            "X-Velmora-Token": host.token,
            Origin: host.baseUrl,
            "Content-Type": "application/json",
            "Content-Length": Buffer.byteLength(body),
          },
        },
        (response) => {
          let data = "";
          response.on("data", (chunk) => (data += chunk));
          response.on("end", () => resolve(data));
        },
      );
      request.on("error", reject);
      request.end(body);
    });
  const page = (JSON.parse(await post("/__velmora/session", "")) as { page: number }).page;
  const body = JSON.stringify({ cmd: "plugin:app|version", args: {}, page });
  const raw: number[] = [];
  for (let i = 0; i < count; i++) {
    const t = performance.now();
    await post("/__velmora/invoke", body);
    raw.push(performance.now() - t);
  }
  const viaFetch: number[] = [];
  for (let i = 0; i < count; i++) {
    const t = performance.now();
    await invoke("plugin:app|version");
    viaFetch.push(performance.now() - t);
  }
  agent.destroy();
  await host.stop();
  return { raw: median(raw), fetch: median(viaFetch) };
}

const runs = 5;
const serve: number[] = [];
const windowed: number[] = [];
for (let i = 0; i < runs; i++) {
  serve.push(await browserModeStart());
  const w = await windowStart();
  if (w !== undefined) windowed.push(w);
}
console.log(`start to first answer, browser mode: median ${median(serve).toFixed(1)} ms (goal < 300 ms)`);
if (windowed.length) console.log(`start to first answer, window:       median ${median(windowed).toFixed(1)} ms`);
const trips = await roundTrips(2000);
console.log(`empty invocation round trip over HTTP keep-alive: median ${trips.raw.toFixed(3)} ms (goal < 0.3 ms)`);
console.log(`the same through invoke() on Node's fetch:        median ${trips.fetch.toFixed(3)} ms`);
