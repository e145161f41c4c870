// A real host and a data layer of its own for one start: the module registry is reset first, so
// the handles, the start-up state and the transport are those of a page that was just loaded.
import { vi } from "vitest";
import type { StartOptions } from "../../../tests/support/host";

export async function freshStart(options: StartOptions = {}) {
  vi.resetModules();
  const { startHost } = await import("../../../tests/support/host");
  const host = await startHost(options);
  const { initDatabase } = await import("../init");
  const { Database } = await import("../database");
  const handles = await import("../handles");
  const consumables = await import("../consumables");
  // The raw handles, for building old files before the start and reading them back after it.
  const main = await Database.load(handles.MAIN_DATABASE_PATH);
  return { host, initDatabase, Database, handles, consumables, main };
}
