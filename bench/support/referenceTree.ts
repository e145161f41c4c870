// An earlier commit of the project (a benchmark's reference, whose code is the oracle and the
// figure before), taken out of git into a folder under the temp folder, with this tree's
// node_modules, and this tree's bench files named in `benchFiles` (paths under bench/) copied in
// fresh each time, so that the reference runs the same bench code as this tree.
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, rmSync, symlinkSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";

const root = resolve(__dirname, "../..");

export function referenceTree(reference: string, benchFiles: string[]): string {
  const commit = execFileSync("git", ["rev-parse", "--short", reference], { cwd: root, encoding: "utf8" }).trim();
  const folder = join(tmpdir(), `velmora-reference-${commit}`);
  if (!existsSync(join(folder, "package.json"))) {
    rmSync(folder, { recursive: true, force: true });
    mkdirSync(folder, { recursive: true });
    execFileSync("sh", ["-c", `git archive ${commit} | tar -x -C "${folder}"`], { cwd: root });
    symlinkSync(join(root, "node_modules"), join(folder, "node_modules"));
  }
  for (const file of benchFiles) {
    mkdirSync(dirname(join(folder, "bench", file)), { recursive: true });
    copyFileSync(join(root, "bench", file), join(folder, "bench", file));
  }
  return folder;
}
