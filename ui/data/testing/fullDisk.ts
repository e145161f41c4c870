// A data folder on a small disk of its own, then filled up: the program runs in a mount namespace
// of its own where the folder is a 6 MB memory disk, and the page's own file writes fill it.
import { mkdirSync } from "node:fs";
import type { Executor } from "../database";

// The command that runs the program with `dataFolder` on the small disk.
export function smallDiskWrapper(dataFolder: string): string[] {
  mkdirSync(dataFolder, { recursive: true });
  return ["unshare", "--user", "--map-root-user", "--mount", "sh", "-c", 'mount -t tmpfs -o size=6m tmpfs "$0" && exec "$@"', dataFolder];
}

// Fills the disk once the main file's log is emptied, so that the next save needs room. Call it
// after the page's modules were loaded for the started host.
export async function fillDisk(main: Executor): Promise<void> {
  await main.select("PRAGMA wal_checkpoint(TRUNCATE);");
  const { writeTextFile } = await import("../../host/fs");
  for (const size of [1 << 19, 1 << 14, 1 << 10, 64]) {
    for (let i = 0; ; i++) {
      try {
        await writeTextFile(`remplissage-${size}-${i}`, "x".repeat(size), { baseDir: "AppData" });
      } catch {
        break;
      }
    }
  }
}
