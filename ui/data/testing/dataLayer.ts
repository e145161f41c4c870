// A real host and a data layer of its own for one start: the module registry is reset first, so
// the handles, the start-up state and the transport are those of a page that was just loaded.
// The data folder outlives the host, so that a later start can reuse it; `removeHome` deletes it.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { vi } from "vitest";
import type { StartOptions } from "../../../tests/support/host";

export function newHome(): string {
  return mkdtempSync(join(tmpdir(), "velmora-data-"));
}

export function removeHome(home: string | undefined): void {
  if (home) rmSync(home, { recursive: true, force: true });
}

export async function freshStart(home: string = newHome(), options: Omit<StartOptions, "home"> = {}) {
  vi.resetModules();
  const { startHost } = await import("../../../tests/support/host");
  const host = await startHost({ ...options, home });
  const { initDatabase, initDatabaseAgain } = await import("../init");
  const { Database } = await import("../database");
  const handles = await import("../handles");
  const consumables = await import("../consumablesDatabase");
  // The raw handles, for building old files before the start and reading them back after it.
  const main = await Database.load(handles.MAIN_DATABASE_PATH);
  return { host, initDatabase, initDatabaseAgain, Database, handles, consumables, main };
}
