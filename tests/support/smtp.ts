// The loopback SMTP peer (tests/support/smtp_server.py) for journeys: started in its own folder,
// with the parsed form of each message it accepted.
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";

const SUPPORT = resolve(__dirname);

export interface ParsedMessage {
  subject: string;
  from: string;
  from_name: string;
  to: string[];
  cc: string[];
  parts: { type: string; filename: string | null; disposition: string | null; bytes: string }[];
}

export interface SmtpPeer {
  ca: string;
  port(listener: "tls" | "starttls"): number;
  messages(): ParsedMessage[];
  stop(): Promise<void>;
}

export async function startSmtpPeer(login: string, password: string): Promise<SmtpPeer> {
  const folder = mkdtempSync(join(tmpdir(), "velmora-smtp-"));
  const child: ChildProcess = spawn("/usr/bin/python3", [join(SUPPORT, "smtp_server.py"), folder, "--login", login, "--password", password], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const ports = await new Promise<Record<string, string | number>>((resolveReady, reject) => {
    const lines = createInterface({ input: child.stdout! });
    lines.once("line", (line) => resolveReady(JSON.parse(line) as Record<string, string | number>));
    child.once("exit", (code) => reject(new Error(`smtp peer exited with ${code}`)));
  });
  return {
    ca: String(ports.ca),
    port: (listener) => Number(ports[listener]),
    messages() {
      const dir = join(folder, "messages");
      let names: string[] = [];
      try {
        names = readdirSync(dir).filter((name) => name.endsWith(".eml")).sort((a, b) => parseInt(a) - parseInt(b));
      } catch {
        return [];
      }
      return names.map((name) => {
        const parsed = spawnSync("/usr/bin/python3", [join(SUPPORT, "parse_mail.py"), join(dir, name)], { encoding: "utf8" });
        return JSON.parse(parsed.stdout) as ParsedMessage;
      });
    },
    async stop() {
      const exited = new Promise((r) => child.once("exit", r));
      child.stdin!.end();
      await exited;
      rmSync(folder, { recursive: true, force: true });
    },
  };
}
