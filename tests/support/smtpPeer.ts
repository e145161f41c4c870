// The loopback SMTP server of the e-mail tests (smtp_server.py) started from Node: its own
// certificate authority (handed to the host through SSL_CERT_FILE), its listeners' ports and the
// messages it accepted.
import { spawn, execFileSync, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";

export const PEER_SECRET = "abcdefghijklmnop";

export interface ParsedMessage {
  subject: string;
  from: string;
  from_name: string;
  to: string[];
}

export interface SmtpPeer {
  ca: string;
  port(listener: "tls" | "starttls" | "plain" | "wrongname" | "noauth" | "badnoop"): number;
  // The n-th accepted message (from 1) as parse_mail.py reads it, or null while there is none.
  message(n: number): ParsedMessage | null;
  stop(): Promise<void>;
}

export async function startSmtpPeer(login: string): Promise<SmtpPeer> {
  const folder = mkdtempSync(join(tmpdir(), "velmora-smtp-"));
  const child: ChildProcess = spawn("/usr/bin/python3", [resolve(__dirname, "smtp_server.py"), folder, "--login", login, "--password", PEER_SECRET], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const ports = await new Promise<Record<string, unknown>>((done, fail) => {
    const lines = createInterface({ input: child.stdout! });
    lines.once("line", (line) => done(JSON.parse(line) as Record<string, unknown>));
    child.once("exit", (code) => fail(new Error(`the SMTP test server exited with ${code}`)));
  });
  return {
    ca: String(ports.ca),
    port: (listener) => Number(ports[listener]),
    message(n) {
      const eml = join(folder, "messages", `${n}.eml`);
      if (!existsSync(eml)) return null;
      const parsed = execFileSync("/usr/bin/python3", [resolve(__dirname, "parse_mail.py"), eml], { encoding: "utf8" });
      return JSON.parse(parsed) as ParsedMessage;
    },
    async stop() {
      const exited = new Promise((r) => child.once("exit", r));
      child.stdin!.end(); // the server stops when its input closes
      await exited;
      rmSync(folder, { recursive: true, force: true });
    },
  };
}
