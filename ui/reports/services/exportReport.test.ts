import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type TestHost } from "../../../tests/support/host";
import { buildWorkbooksInThread } from "../../app/testing/workbooksInThread";
import type { ReportResult } from "./catalogue";
import { exportReportToExcel } from "./exportReport";

// The real host answers its save dialog from a script file and logs each dialog beside it.
describe("exporting a report", () => {
  let host: TestHost;
  let folder: string;
  let script: string;
  const answer = (path: string | null) => writeFileSync(script, JSON.stringify([{ dialog: "save", answer: path }]));
  const lastDialog = () => JSON.parse(readFileSync(`${script}.log`, "utf8").trim().split("\n").at(-1)!);
  const result: ReportResult = {
    columns: [{ key: "employee_name", header: "Employé", type: "text" }],
    rows: [{ employee_name: "Sami Aloui" }],
  };

  beforeAll(async () => {
    buildWorkbooksInThread();
    folder = mkdtempSync(join(tmpdir(), "velmora-export-"));
    script = join(folder, "dialogs.json");
    host = await startHost({ env: { VELMORA_DIALOG_SCRIPT: script } });
  });
  afterAll(async () => {
    await host.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  it("writes the workbook where the save dialog points", async () => {
    const chosen = join(folder, "paie.xlsx");
    answer(chosen);
    await expect(exportReportToExcel("fiche_paie", result)).resolves.toBe(true);
    expect(readFileSync(chosen).subarray(0, 2).toString()).toBe("PK");
    expect(lastDialog()).toMatchObject({
      dialog: "save",
      title: "Exporter l'état",
      defaultPath: expect.stringMatching(/^Fiche_De_Paie_\d{4}-\d{2}-\d{2}\.xlsx$/),
      filters: [{ name: "Classeur Excel", extensions: ["xlsx"] }],
    });
  });

  it("writes nothing when the dialog is cancelled", async () => {
    const before = readdirSync(folder).sort();
    answer(null);
    await expect(exportReportToExcel("fiche_client", { ...result, fileNameSuffix: "A/B: Co" })).resolves.toBe(false);
    expect(lastDialog().defaultPath).toMatch(/^Fiche_Client_A_B_Co_/);
    expect(readdirSync(folder).filter((name) => !name.startsWith("dialogs.json")).sort()).toEqual(
      before.filter((name) => !name.startsWith("dialogs.json")),
    );
    expect(existsSync(join(folder, "paie.xlsx"))).toBe(true);
  });
});
