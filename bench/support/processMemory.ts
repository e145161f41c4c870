// The memory a process and its descendants hold: the proportional set size (PSS) of each, from
// /proc/PID/smaps_rollup, found as descendants through the parent pid in /proc/PID/stat.
import { readdirSync, readFileSync } from "node:fs";

export interface ProcessMemory {
  pid: number;
  name: string; // the kernel's short name (/proc/PID/comm, at most 15 characters)
  pssMb: number;
  privateMb: number; // its own pages alone (Private_Clean and Private_Dirty), whoever else runs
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
    const own = [...rollup.matchAll(/^Private_(?:Clean|Dirty):\s+(\d+) kB$/gm)].reduce((sum, match) => sum + Number(match[1]), 0);
    return { pid, name, pssMb: Number(pss[1]) / 1024, privateMb: own / 1024 };
  } catch (error) {
    // A process that ends while it is read (a PDF conversion's browser) is left out.
    const code = (error as NodeJS.ErrnoException).code;
    if (code === "ENOENT" || code === "ESRCH") return undefined;
    throw error;
  }
}

// The process first, then its descendants.
export function processTreeMemory(root: number): ProcessMemory[] {
  return [root, ...descendants(root)].map(memoryOf).filter((memory): memory is ProcessMemory => memory !== undefined);
}

// The process's memory by mapping, in MB of PSS: the file mapped, the kernel's name ([heap],
// [stack], memfd:…) or "[anonymous]", summed over the mappings of the same name. Empty once it ended.
export function mappingsOf(pid: number): Map<string, number> {
  const totals = new Map<string, number>();
  let text: string;
  try {
    text = readFileSync(`/proc/${pid}/smaps`, "utf8");
  } catch {
    return totals;
  }
  let name = "";
  for (const line of text.split("\n")) {
    const header = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (header) {
      name = header[1].trim() || "[anonymous]";
      continue;
    }
    const pss = /^Pss:\s+(\d+) kB$/.exec(line);
    if (pss) totals.set(name, (totals.get(name) ?? 0) + Number(pss[1]) / 1024);
  }
  return totals;
}

// The mappings that grew most from `before` to `after`, biggest first.
export function mappingGrowth(before: Map<string, number>, after: Map<string, number>, count = 8): Array<[string, number]> {
  const names = new Set([...before.keys(), ...after.keys()]);
  return [...names]
    .map((name): [string, number] => [name, (after.get(name) ?? 0) - (before.get(name) ?? 0)])
    .sort((a, b) => Math.abs(b[1]) - Math.abs(a[1]))
    .slice(0, count);
}
