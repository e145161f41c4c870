import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type TestHost } from "../../../tests/support/host";
import { buildWorkbooksInThread } from "../../app/testing/workbooksInThread";
import type { StatementResult } from "./statements";
import { exportStatementToExcel, statementFileName } from "./statementWorkbook";

interface ReadBack {
  sheetNames: string[];
  freeze: string | null;
  autoFilter: string | null;
  values: unknown[][];
  widths: Record<string, number>;
  cells: Record<string, { numberFormat: string; bold: boolean; fill: { type: string | null } }>;
}

const readBack = (path: string): ReadBack =>
  JSON.parse(execFileSync("/usr/bin/python3", ["tests/support/read_xlsx.py", path], { encoding: "utf8" })) as ReadBack;

const statement = (extra: Partial<StatementResult> = {}): StatementResult => ({
  dateFrom: "2025-01-01",
  dateTo: "2025-01-31",
  periodeLibelle: "du 01/01/2025 au 31/01/2025",
  openingBalance: 100.1234,
  totalDebit: 12.5,
  totalCredit: 0.1236,
  lines: [
    { id: "bm-1", date: "2025-01-03", compteBancaire: "Banque BIAT — Courant", partie: "Ali", libelle: "Vente", debit: 0, credit: 0.1236 },
    { id: "bm-2", date: "2025-01-04", partie: "Caisse", libelle: "Retrait", debit: 12.5, credit: 0 },
  ],
  ...extra,
});

describe("statement workbook through the host's save dialog", () => {
  let host: TestHost;
  let folder: string;
  let script: string;
  const answer = (...answers: unknown[]) => writeFileSync(script, JSON.stringify(answers));
  const lastDialog = () => JSON.parse(readFileSync(`${script}.log`, "utf8").trim().split("\n").at(-1)!) as Record<string, unknown>;

  beforeAll(async () => {
    buildWorkbooksInThread();
    folder = mkdtempSync(join(tmpdir(), "velmora-statement-workbook-"));
    script = join(folder, "dialogs.json");
    host = await startHost({ env: { VELMORA_DIALOG_SCRIPT: script } });
  });
  afterAll(async () => {
    await host.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  it("writes the lines, an empty row and the summary under the Débit column, account column included", async () => {
    const chosen = join(folder, "des ccb.xlsx");
    answer({ dialog: "save", answer: chosen });
    await expect(exportStatementToExcel(statement(), true, "relevé des ccb 2025-01-01_2025-01-31.xlsx")).resolves.toBe(true);
    expect(lastDialog()).toMatchObject({ title: "Enregistrer le relevé", defaultPath: "relevé des ccb 2025-01-01_2025-01-31.xlsx" });
    const book = readBack(chosen);
    expect(book.sheetNames).toEqual(["Relevé"]);
    expect(book.values).toEqual([
      ["Date", "Compte bancaire", "Partie prenante ou versante", "Libellé", "Débit", "Crédit"],
      ["03/01/2025", "Banque BIAT — Courant", "Ali", "Vente", null, 0.124],
      ["04/01/2025", "—", "Caisse", "Retrait", 12.5, null],
      [null, null, null, null, null, null],
      ["Solde antérieur", null, null, null, 100.123, null],
      ["Solde au 31/01/2025", null, null, null, 87.747, null],
      ["Total débit", null, null, null, 12.5, null],
      ["Total crédit", null, null, null, 0.124, null],
    ]);
    expect(book.widths).toMatchObject({ A: 14, B: 24, C: 30, D: 55, E: 16, F: 16 });
    expect(["A1", "F1", "A5", "A8"].map((cell) => book.cells[cell].bold)).toEqual([true, true, true, true]);
    expect(book.cells.E5.bold).toBe(false);
    expect(["E2", "F2", "E3", "E5", "E8"].map((cell) => book.cells[cell].numberFormat)).toEqual(Array(5).fill("0.000"));
    expect([book.freeze, book.autoFilter, book.cells.A1.fill.type]).toEqual([null, null, null]);
  });

  it("puts the summary in column D without the account column, also for an empty period", async () => {
    const chosen = join(folder, "caisse.xlsx");
    answer({ dialog: "save", answer: chosen });
    const empty = statement({ openingBalance: 40, totalDebit: 0, totalCredit: 0, lines: [] });
    await expect(exportStatementToExcel(empty, false, "x.xlsx")).resolves.toBe(true);
    const book = readBack(chosen);
    expect(book.values).toEqual([
      ["Date", "Partie prenante ou versante", "Libellé", "Débit", "Crédit"],
      [null, null, null, null, null],
      ["Solde antérieur", null, null, 40, null],
      ["Solde au 31/01/2025", null, null, 40, null],
      ["Total débit", null, null, 0, null],
      ["Total crédit", null, null, 0, null],
    ]);
    expect(book.cells.D5.numberFormat).toBe("0.000");
    expect(book.widths).toMatchObject({ A: 14, B: 30, C: 55, D: 16, E: 16 });
  });

  it("answers false and writes nothing when the save dialog is cancelled", async () => {
    answer({ dialog: "save", answer: null });
    await expect(exportStatementToExcel(statement(), false, "relevé de caisse.xlsx")).resolves.toBe(false);
    expect(existsSync(join(folder, "relevé de caisse.xlsx"))).toBe(false);
  });
});

describe("statement file names", () => {
  it.each([
    ["caisse", "2025-01-01", "2025-01-31", "relevé de caisse 2025-01-01_2025-01-31.xlsx"],
    ["par-ccb", "2025-02-01", "2025-02-28", "relevé par ccb 2025-02-01_2025-02-28.xlsx"],
    ["des-ccb", "2025-03-01", "2025-03-31", "relevé des ccb 2025-03-01_2025-03-31.xlsx"],
  ] as const)("%s from %s to %s", (kind, from, to, name) => {
    expect(statementFileName(kind, from, to)).toBe(name);
  });
});
