import { describe, expect, it } from "vitest";
import { isBusyFailure } from "./busyFile";

describe("isBusyFailure", () => {
  const held = (engine: string) =>
    `La base de données « /d/gestion_commercial.db » est occupée par une autre opération ou un autre programme : réessayez dans un instant. (${engine})`;
  it.each([
    [held("SQLite error 5: database is locked"), true],
    [held("SQLite error 517: database is locked"), true], // SQLITE_BUSY_SNAPSHOT
    [held("SQLite error 6: database table is locked"), true],
    ["SQLite error 11: database disk image is malformed", false],
    ["SQLite error 1544: attempt to write a readonly database", false], // 0x608: not LOCKED
    [new Error("Le fichier de données « gestion_commercial.db » est endommagé"), false],
    [undefined, false],
  ])("%o: %s", (failure, busy) => {
    expect(isBusyFailure(failure)).toBe(busy);
  });
});
