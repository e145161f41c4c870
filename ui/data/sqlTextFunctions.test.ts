import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type TestHost } from "../../tests/support/host";
import { Database } from "./database";
import { normalizeDocumentNumber } from "./documentNumbers";
import { MAIN_DATABASE_PATH } from "./handles";

// The host's SQL functions text_lower(x) and document_number_key(x) answer what the page's
// String(x).toLowerCase() and normalizeDocumentNumber(x) answer, so that a list filtered in SQL
// finds the rows the page's rule finds.
describe("text_lower and document_number_key against the page's rules", () => {
  let host: TestHost;
  let db: Database;
  beforeAll(async () => {
    host = await startHost();
    db = await Database.load(MAIN_DATABASE_PATH);
  });
  afterAll(async () => {
    await host.stop();
  });

  const pageLower = (value: string | number | null) => (value === null ? null : String(value).toLowerCase());
  const pageKey = (value: string | number | null) => normalizeDocumentNumber(value === null ? null : String(value));

  it.each<string | number | null>([
    "SOCIÉTÉ",
    "ÉLAN",
    "İSTANBUL",
    "ıi",
    "STRASSE",
    "ß",
    "fc-ß ŉ",
    "ΟΔΟΣ",
    "Σ",
    "ΣΑ",
    "ΑΣ.",
    "ǅ Ⅻ Ⓐ",
    "%_'\"",
    "FC-00042",
    "fc-00042",
    "BL-00012-02",
    " FC-ABC ",
    "FC-A B",
    "FA-00042-01",
    "FC-000",
    "\u00a0FC-0012\u3000",
    "FC-",
    "",
    null,
    "FC-٣",
    "ﬀ",
    "FC-😀 x",
    42,
    4.5,
  ])("%j", async (value) => {
    const [row] = await db.select<{ lower: string | null; key: string; builtin: string | null }>(
      "SELECT text_lower(?1) AS lower, document_number_key(?1) AS key, lower(?1) AS builtin",
      [value],
    );
    expect(row.lower).toBe(pageLower(value));
    expect(row.key).toBe(pageKey(value));
    // SQLite's own lower() folds ASCII alone, which is why the lists do not use it.
    if (value === "SOCIÉTÉ") expect(row.builtin).toBe("sociÉtÉ");
  });

  // Unicode gave these characters a case, or changed whether they have one, after version 15.0,
  // which the host's character tables (GLib's) and the window's engine follow; the engine running
  // this test knows a later version.
  const NEWER_CASE_DATA: [number, number][] = [
    [0x019b, 0x019b], [0x0264, 0x0264], [0x0295, 0x0295], [0x0897, 0x0897], [0x1acf, 0x1aeb], [0x1c89, 0x1c8a],
    [0xa7cb, 0xa7dc], [0xa7f1, 0xa7f1], [0x10d50, 0x10d85], [0x16ea0, 0x16ed3],
  ];
  // Every character of a plane but the surrogates, the digits 0-9 (which make a number key of
  // digits) and "|", which separates the characters in the texts sent.
  const charactersOfPlane = (plane: number) => {
    const characters: string[] = [];
    for (let code = plane * 0x10000; code < (plane + 1) * 0x10000; code++) {
      if ((code >= 0xd800 && code <= 0xdfff) || (code >= 0x30 && code <= 0x39) || code === 0x7c) continue;
      if (NEWER_CASE_DATA.some(([first, last]) => code >= first && code <= last)) continue;
      characters.push(String.fromCodePoint(code));
    }
    return characters;
  };
  const differences = (texts: string[], found: string[], expected: (string | null)[]) =>
    texts.flatMap((text, index) => (found[index] === expected[index] ? [] : [[text, found[index], expected[index]]]));

  // The planes that hold characters: 4 to 13 hold none yet, 15 and 16 are for private use.
  it("folds every character as the page does", async () => {
    for (const plane of [0, 1, 2, 3, 14]) {
      const characters = charactersOfPlane(plane);
      const [row] = await db.select<{ lower: string; key: string }>(
        "SELECT text_lower(?) AS lower, document_number_key(?) AS key",
        [characters.join("|"), "FC-" + characters.join("|")],
      );
      expect(differences(characters, row.lower.split("|"), characters.map(pageLower))).toEqual([]);
      // Blanks leave an empty place in the key.
      expect(differences(characters, row.key.split("|"), characters.map((c) => pageKey("FC-" + c)))).toEqual([]);
    }
  });

  // A capital sigma is final after a cased character and before none, case-ignorable ones skipped.
  it("ends a word with the final sigma where the page does, whatever character stands beside it", async () => {
    const texts = charactersOfPlane(0).flatMap((c) => [` ${c}Σ`, `A${c}Σ`, `AΣ${c}`, `AΣ${c}B`]);
    const [row] = await db.select<{ lower: string }>("SELECT text_lower(?) AS lower", [texts.join("|")]);
    expect(differences(texts, row.lower.split("|"), texts.map(pageLower))).toEqual([]);
  });
});
