// The memory a process and its descendants hold: the proportional set size (PSS) of each, from
// /proc/PID/smaps_rollup, found as descendants through the parent pid in /proc/PID/stat.
import { readdirSync, readFileSync } from "node:fs";

export interface ProcessMemory {
  pid: number;
  name: string; // the kernel's short name (/proc/PID/comm, at most 15 characters)
  pssMb: number;
}

// The fields of /proc/PID/stat after the name (state, parent pid, …), or undefined once it ended.
function statFields(pid: number): string[] | undefined {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    // The name, in parentheses, may itself hold spaces and parentheses: the fields follow the last ")".
    return stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  } catch {
    return undefined;
  }
}

function parentOf(pid: number): number | undefined {
  const fields = statFields(pid);
  return fields && Number(fields[1]);
}

// Running still (a process that ended but was not reaped yet counts as gone).
export function alive(pid: number): boolean {
  const fields = statFields(pid);
  return fields !== undefined && fields[0] !== "Z";
}

export function descendants(root: number): number[] {
  const children = new Map<number, number[]>();
  for (const entry of readdirSync("/proc")) {
    const pid = Number(entry);
    if (!Number.isInteger(pid)) continue;
    const parent = parentOf(pid);
    if (parent === undefined) continue;
    children.set(parent, [...(children.get(parent) ?? []), pid]);
  }
  const found: number[] = [];
  const pending = [...(children.get(root) ?? [])];
  while (pending.length) {
    const pid = pending.pop()!;
    found.push(pid);
    pending.push(...(children.get(pid) ?? []));
  }
  return found;
}

function memoryOf(pid: number): ProcessMemory | undefined {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const pss = /^Pss:\s+(\d+) kB$/m.exec(rollup);
    if (!pss) throw new Error(`no Pss line for ${pid}`);
    const name = readFileSync(`/proc/${pid}/comm`, "utf8").trim();
    return { pid, name, pssMb: Number(pss[1]) / 1024 };
  } catch (error) {
    if ((error as NodeJS.ErrnoException).code === "ENOENT") return undefined;
    throw error;
  }
}

// The process first, then its descendants.
export function processTreeMemory(root: number): ProcessMemory[] {
  return [root, ...descendants(root)].map(memoryOf).filter((memory): memory is ProcessMemory => memory !== undefined);
}
