// The host started in window mode for a benchmark (under the display of bench/run.sh), in its own
// HOME and XDG_DATA_HOME, and the files its benchmark page writes to the data folder. Its error
// output (with WebKit's) is dropped, or appended to the file BENCH_HOST_LOG names.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, openSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { CLOSED_UPDATE_ENDPOINT } from "../../tests/support/host";

export interface WindowHost {
  process: ChildProcess;
  dataDir: string;
  stop(): Promise<void>;
}

export function startWindow(executable: string, home: string, env: Record<string, string> = {}): WindowHost {
  if (!process.env.DISPLAY) throw new Error("no display: run the bench through bench/run.sh");
  const dataHome = join(home, ".local", "share");
  const child = spawn(executable, [], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: dataHome, VELMORA_UPDATE_ENDPOINT: CLOSED_UPDATE_ENDPOINT, ...env },
    stdio: process.env.BENCH_HOST_LOG ? ["ignore", "ignore", openSync(process.env.BENCH_HOST_LOG, "a")] : "ignore",
  });
  return {
    process: child,
    dataDir: join(dataHome, "data.velmora"),
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      const exited = new Promise((resolve) => child.once("exit", resolve));
      child.kill("SIGTERM");
      await exited;
    },
  };
}

// Waits for the page to write `path` (polling every 5 ms), answers its JSON and removes it.
export async function takeResult<T>(path: string, timeoutMs = 120_000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  while (!existsSync(path)) {
    if (Date.now() > deadline) throw new Error(`no result in ${path}`);
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  // The page writes the file in one call; a read may still meet it half written.
  for (;;) {
    try {
      const value = JSON.parse(readFileSync(path, "utf8")) as T;
      rmSync(path);
      return value;
    } catch (error) {
      if (Date.now() > deadline) throw error;
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
  }
}
