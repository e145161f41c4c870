// Starts the real host in browser mode for a test, in its own temporary HOME and XDG_DATA_HOME,
// and binds `invoke` to it.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { httpTransport, setTransport, tokenFromAddress, type Transport } from "../../ui/host/invoke";
import { setupStep } from "./setupSteps";

export const VELMORA_EXECUTABLE = process.env.VELMORA_EXECUTABLE ?? resolve(__dirname, "../../build/velmora");

export interface TestHost {
  url: string; // start URL with its token in the fragment
  baseUrl: string;
  token: string;
  home: string;
  dataHome: string;
  dataDir: string; // $XDG_DATA_HOME/data.velmora
  transport: Transport;
  process: ChildProcess;
  stderr: () => string;
  stdoutLines: () => string[]; // every line so far, also those of a program it restarted into
  stop(): Promise<void>;
}

// No test reaches the real update server: every host asks a loopback port where nothing listens,
// unless the test names its own server.
export const CLOSED_UPDATE_ENDPOINT = "https://127.0.0.1:1/updates/latest.json";

export interface StartOptions {
  env?: Record<string, string>;
  executable?: string; // another copy of the program (the update tests install over it)
  home?: string; // reuse a folder (a second start on the same data)
  keepFolder?: boolean;
  wrapper?: string[]; // a command that runs the program, given after it (a namespace, dropped rights)
}

export async function startHost(options: StartOptions = {}): Promise<TestHost> {
  const home = options.home ?? mkdtempSync(join(tmpdir(), "velmora-test-"));
  const dataHome = join(home, ".local", "share");
  const [command, ...args] = [...(options.wrapper ?? []), options.executable ?? VELMORA_EXECUTABLE, "--serve"];
  const child = spawn(command, args, {
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: dataHome,
      VELMORA_UPDATE_ENDPOINT: CLOSED_UPDATE_ENDPOINT,
      ...options.env,
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stderr = "";
  const stdoutLines: string[] = [];
  child.stderr!.on("data", (chunk) => (stderr += chunk.toString()));
  const lines = createInterface({ input: child.stdout! });
  lines.on("line", (line) => stdoutLines.push(line));
  const url = await setupStep(
    "host start",
    () =>
      new Promise<string>((resolveUrl, reject) => {
        lines.on("line", (line) => {
          if (line.startsWith("http://127.0.0.1:")) resolveUrl(line.trim());
        });
        child.on("exit", (code) => reject(new Error(`the host exited with ${code}`)));
      }),
    () => (stderr === "" ? "" : `its error output: ${stderr}`),
  ).catch((error: unknown) => {
    // A host that did not print its address is not left running.
    child.kill("SIGKILL");
    throw error;
  });
  const parsed = new URL(url);
  const baseUrl = parsed.origin;
  const token = tokenFromAddress(parsed.hash);
  const transport = httpTransport({ baseUrl, token, origin: true });
  setTransport(transport);
  return {
    url,
    baseUrl,
    token,
    home,
    dataHome,
    dataDir: join(dataHome, "data.velmora"),
    transport,
    process: child,
    stderr: () => stderr,
    stdoutLines: () => [...stdoutLines],
    async stop() {
      setTransport(undefined);
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((r) => child.once("exit", r));
        child.kill("SIGTERM");
        await exited;
      }
      if (!options.keepFolder && !options.home) rmSync(home, { recursive: true, force: true });
    },
  };
}
