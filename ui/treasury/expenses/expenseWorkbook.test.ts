import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type TestHost } from "../../../tests/support/host";
import { buildWorkbooksInThread } from "../../app/testing/workbooksInThread";
import { excelColumnWidth } from "../../data/excel/listLayout";
import { initDatabase } from "../../data/init";
import { listExpenseLabelChoices } from "./expenseLabels";
import { createExpense, listExpensesForExport, type ExpenseListRow } from "./expenses";
import { expenseExportFileName, expenseWorkbookRow, exportExpensesToExcel } from "./expenseWorkbook";
import { expenseListRow as listRow } from "../testing/expenseRow";

interface ReadBack {
  sheetNames: string[];
  freeze: string;
  autoFilter: string;
  values: unknown[][];
  cells: Record<
    string,
    {
      numberFormat: string;
      bold: boolean;
      font: { name: string; size: number; color: string | null };
      alignment: { vertical: string | null; horizontal: string | null };
      fill: { type: string | null; color: string | null };
      borderBottom: { style: string | null; color: string | null };
    }
  >;
  rowHeights: Record<string, number>;
  columnWidths: Record<string, number>;
  orientation: string;
  fitToPage: boolean;
  fitToWidth: number;
  fitToHeight: number;
}

// The Debian interpreter, which carries python3-openpyxl.
const readBack = (path: string): ReadBack =>
  JSON.parse(execFileSync("/usr/bin/python3", ["tests/support/read_xlsx.py", path], { encoding: "utf8" })) as ReadBack;

describe("expense workbook through the host's save dialog", () => {
  let host: TestHost;
  let folder: string;
  let script: string;
  const answer = (...answers: unknown[]) => writeFileSync(script, JSON.stringify(answers));
  const lastDialog = () => JSON.parse(readFileSync(`${script}.log`, "utf8").trim().split("\n").at(-1)!) as Record<string, unknown>;

  beforeAll(async () => {
    buildWorkbooksInThread();
    folder = mkdtempSync(join(tmpdir(), "velmora-expense-workbook-"));
    script = join(folder, "dialogs.json");
    host = await startHost({ env: { VELMORA_DIALOG_SCRIPT: script } });
    await initDatabase();
  });
  afterAll(async () => {
    await host.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  it("writes the list layout with its footer where the user chose", async () => {
    const label = "L".repeat(80);
    const rows = [
      listRow({ id: 2, date: "2025-03-12", libelle: label, montant_ttc: 10.5, reference: "kept out" }),
      listRow({ id: 1, compte: "banque", type_reglement: "transfer", montant_ttc: 2.25, bank_account_name: " Compte courant " }),
    ];
    const chosen = join(folder, "dépenses mars.xlsx");
    answer({ dialog: "save", answer: chosen });
    await expect(exportExpensesToExcel(rows, "2025-03-01", "2025-03-31")).resolves.toBe(true);
    expect(lastDialog()).toMatchObject({
      dialog: "save",
      title: "Enregistrer les dépenses",
      defaultPath: "dépenses 2025-03-01_2025-03-31.xlsx",
      filters: [{ name: "Classeur Excel", extensions: ["xlsx"] }],
    });

    const book = readBack(chosen);
    expect(book.sheetNames).toEqual(["Dépenses"]);
    expect(book.values).toEqual([
      ["Liste des dépenses", null, null, null, null, null, null],
      [null, null, null, null, null, null, null],
      ["Date", "Libellé", "Partie prenante", "Montant", "Mode de paiement", "Référence", "Compte"],
      ["12/03/2025", label, "—", 10.5, "Espèces", null, "Caisse"],
      ["10/03/2025", "Loyer", "—", 2.25, "Virement", null, "Banque (Compte courant)"],
      [null, null, null, null, null, null, null],
      ["2 dépense(s)", null, null, 12.75, null, null, null],
    ]);
    expect(book.freeze).toBe("A4");
    expect(book.autoFilter).toBe("A3:G5");
    expect(book.cells.A1).toMatchObject({
      bold: true,
      font: { name: "Calibri", size: 14, color: "FF1E293B" },
      alignment: { vertical: "center", horizontal: "left" },
    });
    expect(book.rowHeights).toMatchObject({ "1": 28, "2": 10, "3": 24 });
    for (const header of ["A3", "D3", "G3"]) {
      expect(book.cells[header]).toMatchObject({
        bold: true,
        fill: { type: "solid", color: "FFE9EEF7" },
        borderBottom: { style: "thin", color: "FFB0B8C4" },
      });
    }
    expect([book.cells.D4.numberFormat, book.cells.D5.numberFormat, book.cells.B4.numberFormat]).toEqual(["0.000", "0.000", "General"]);
    expect(book.cells.A7).toMatchObject({ bold: true });
    expect(book.cells.D7).toMatchObject({ bold: true, numberFormat: "0.000" });
    // Date at its minimum, the long label capped, the empty reference column at its header + 2.
    expect(book.columnWidths).toMatchObject({ A: 16, B: 60, C: 17, D: 10, E: 18, F: 11, G: 25 });
    expect([book.orientation, book.fitToPage, book.fitToWidth, book.fitToHeight]).toEqual(["landscape", true, 1, 0]);
  });

  it("exports every spelling of a label choice, named as the catalogue writes it", async () => {
    const spend = (libelle: string, montant_ttc: number, date: string) =>
      createExpense({ date, libelle, montant_ttc, valeur_tva: 0, type_reglement: "cash" });
    await spend("Loyer/Bureau", 800, "2025-04-05");
    await spend("LOYER/BUREAU", 10, "2025-04-06");
    await spend("loyer/bureau ", 0.5, "2025-04-07");
    await spend("Eau", 30, "2025-04-08");
    const choices = await listExpenseLabelChoices();
    expect(choices.filter((choice) => /loyer/i.test(choice))).toEqual(["Loyer/Bureau"]);

    const rows = await listExpensesForExport({ dateFrom: "2025-04-01", dateTo: "2025-04-30", manualLibelles: ["Loyer/Bureau"] });
    const chosen = join(folder, "loyer.xlsx");
    answer({ dialog: "save", answer: chosen });
    await expect(exportExpensesToExcel(rows, "2025-04-01", "2025-04-30", ["Loyer/Bureau"])).resolves.toBe(true);
    expect(lastDialog()).toMatchObject({ defaultPath: "dépenses Loyer Bureau 2025-04-01_2025-04-30.xlsx" });
    const book = readBack(chosen);
    expect(book.values.slice(3).map((row) => [row[1], row[3]])).toEqual([
      ["loyer/bureau", 0.5],
      ["LOYER/BUREAU", 10],
      ["Loyer/Bureau", 800],
      [null, null],
      [null, 810.5],
    ]);
    expect(book.values.at(-1)?.[0]).toBe("3 dépense(s)");
  });

  it("answers false and writes nothing when the save dialog is cancelled", async () => {
    answer({ dialog: "save", answer: null });
    await expect(exportExpensesToExcel([listRow({})], "2025-03-01", "2025-03-31", ["Loyer"])).resolves.toBe(false);
    expect(lastDialog()).toMatchObject({ dialog: "save", defaultPath: "dépenses Loyer 2025-03-01_2025-03-31.xlsx" });
    expect(existsSync(join(folder, "dépenses Loyer 2025-03-01_2025-03-31.xlsx"))).toBe(false);
  });
});

describe("expense export file name", () => {
  it.each([
    [[], "dépenses 2025-03-01_2025-03-31.xlsx"],
    [["Paiement salaire", "Loyer/Bureau"], "dépenses Paiement salaire, Loyer Bureau 2025-03-01_2025-03-31.xlsx"],
    [["?*", "Eau"], "dépenses Eau 2025-03-01_2025-03-31.xlsx"],
    [['  a:b\\c  "d" <e>|f  '], "dépenses a b c d e f 2025-03-01_2025-03-31.xlsx"],
  ])("%j gives %s", (names, expected) => {
    expect(expenseExportFileName("2025-03-01", "2025-03-31", names)).toBe(expected);
  });
});

describe("expense workbook values", () => {
  it.each([
    [{ type_reglement: "Cash", compte: "banque", reference: " R-1 " }, { reference: "", compte: "Banque", mode: "Cash" }],
    [{ type_reglement: "espèces", reference: "R-1" }, { reference: "", mode: "espèces" }],
    [{ type_reglement: "check", compte: "banque", reference: " R-2 " }, { reference: "R-2", compte: "Banque", mode: "Chèque" }],
    [{ type_reglement: null, compte: "autre" }, { mode: "", compte: "autre" }],
    [{ date: "", montant_ttc: null }, { date: "—", montant: 0 }],
    [
      { si_doc: "FF-12", fournisseur_nom: " Sté Nour ", partie_prenante: "x" },
      { libelle: "Règ. facture fournisseur N° FF-12", partie: "Sté Nour" },
    ],
    [{ type_depense: "salaire", libelle: "Salaire — Ali", partie_prenante: " Ali " }, { libelle: "Paiement salaire", partie: "Ali" }],
  ] as [Partial<ExpenseListRow>, Record<string, unknown>][])("%j", (row, expected) => {
    expect(expenseWorkbookRow(listRow(row))).toMatchObject(expected);
  });

  it.each([
    [{ header: "Date", key: "v", minWidth: 16 }, ["10/03/2025"], 16],
    [{ header: "Libellé", key: "v" }, ["x".repeat(80)], 60],
    [{ header: "Référence", key: "v" }, ["", null], 11],
    [{ header: "Compte", key: "v" }, [], 10],
    [{ header: "Montant", key: "v" }, [1250.5, 12345678.125], 14],
  ])("width of %j over %j is %i", (column, values, width) => {
    expect(excelColumnWidth(column, values.map((v) => ({ v })))).toBe(width);
  });
});
