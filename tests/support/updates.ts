// The pieces of the update tests: a loopback HTTPS update server with its own certificate
// authority (update_server.py), a minisign key and signed packages, and an installed copy of the
// program in a temporary folder for the updater to replace.
import { execFileSync, spawn } from "node:child_process";
import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { VELMORA_EXECUTABLE } from "./host";

export interface UpdateServer {
  port: number;
  ca: string; // the certificate authority's bundle, for SSL_CERT_FILE
  site: string; // the served folder
  endpoint: string; // https://127.0.0.1:PORT/updates/latest.json
  requests(): string[];
  stop(): Promise<void>;
}

export async function startUpdateServer(): Promise<UpdateServer> {
  const folder = mkdtempSync(join(tmpdir(), "velmora-updates-"));
  const child = spawn("/usr/bin/python3", [resolve(__dirname, "update_server.py"), folder], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const line = await new Promise<string>((resolveLine, reject) => {
    createInterface({ input: child.stdout! }).once("line", resolveLine);
    child.once("exit", (code) => reject(new Error(`update server exited with ${code}`)));
  });
  const { ca, port } = JSON.parse(line) as { ca: string; port: number };
  const site = join(folder, "site");
  return {
    port,
    ca,
    site,
    endpoint: `https://127.0.0.1:${port}/updates/latest.json`,
    requests: () => {
      const log = join(folder, "requests.log");
      return existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean) : [];
    },
    async stop() {
      const exited = new Promise((r) => child.once("exit", r));
      child.stdin!.end();
      await exited;
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

export interface SigningKey {
  pubkey: string; // the setting's form: base64 of the public-key file
  secret: string;
}

export function makeSigningKey(folder: string, name = "release"): SigningKey {
  const pub = join(folder, `${name}.pub`);
  const secret = join(folder, `${name}.sec`);
  execFileSync("/usr/bin/minisign", ["-G", "-W", "-f", "-p", pub, "-s", secret], { stdio: "ignore" });
  return { pubkey: readFileSync(pub).toString("base64"), secret };
}

// The .minisig text of `file`, its trusted comment naming `version` as the release step does.
export function signPackage(key: SigningKey, file: string, version: string): string {
  const signature = `${file}.minisig`;
  execFileSync("/usr/bin/minisign", ["-S", "-s", key.secret, "-m", file, "-t", `version:${version}`, "-x", signature], {
    stdio: "ignore",
  });
  return readFileSync(signature, "utf8");
}

// Publishes a package (the served file `name`) under `version`; `path` is where it is fetched from.
export function publish(
  server: UpdateServer,
  release: { version: string; name: string; signature: string; path?: string },
): void {
  const { version, name, signature, path = `/${name}` } = release;
  const description = {
    version,
    notes: "Corrections",
    pub_date: "2025-01-15T10:00:00Z",
    platforms: { "linux-x86_64": { url: `https://127.0.0.1:${server.port}${path}`, signature } },
  };
  execFileSync("mkdir", ["-p", join(server.site, "updates")]);
  writeFileSync(join(server.site, "updates", "latest.json"), JSON.stringify(description));
}

// A copy of the program in a folder of its own, as an installation would hold it.
export function installedCopy(): { folder: string; executable: string; remove(): void } {
  const folder = mkdtempSync(join(tmpdir(), "velmora-installed-"));
  const executable = join(folder, "velmora");
  copyFileSync(VELMORA_EXECUTABLE, executable);
  execFileSync("chmod", ["0755", executable]);
  const settings = join(resolve(VELMORA_EXECUTABLE, ".."), "installation.json");
  if (existsSync(settings)) copyFileSync(settings, join(folder, "installation.json"));
  return { folder, executable, remove: () => rmSync(folder, { recursive: true, force: true }) };
}
