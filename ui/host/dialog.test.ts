import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type TestHost } from "../../tests/support/host";
import { confirmAction } from "./confirmAction";
import { save } from "./dialog";
import { copyFile, exists, mkdir, readFile, readTextFile, writeFile, writeTextFile } from "./fs";
import { hostFace } from "./invoke";
import { join as joinPath, resolveDirectory } from "./path";

// The real host answers its dialogs from a script file; each dialog it raises is logged beside it.
describe("host dialogs and files through the page wrappers", () => {
  let host: TestHost;
  let folder: string;
  let script: string;
  const answer = (...answers: unknown[]) => writeFileSync(script, JSON.stringify(answers));
  const logged = () =>
    readFileSync(`${script}.log`, "utf8")
      .trim()
      .split("\n")
      .map((line) => JSON.parse(line));

  beforeAll(async () => {
    folder = mkdtempSync(join(tmpdir(), "velmora-dialogs-"));
    script = join(folder, "dialogs.json");
    host = await startHost({ env: { VELMORA_DIALOG_SCRIPT: script } });
  });
  afterAll(async () => {
    await host.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  it("writes the bytes of a file chosen in the save dialog and reads them back unchanged", async () => {
    const chosen = join(folder, "État des ventes é.xlsx");
    const bytes = new Uint8Array(70000).map((_, i) => (i * 7) % 256);
    await expect(writeFile(chosen, bytes)).rejects.toBe(`forbidden path: ${chosen}`);

    answer({ dialog: "save", answer: chosen });
    const path = await save({
      title: "Exporter l'état",
      defaultPath: "État des ventes é.xlsx",
      filters: [{ name: "Classeur Excel", extensions: ["xlsx"] }],
    });
    expect(path).toBe(chosen);
    await writeFile(path!, bytes);
    expect(Buffer.compare(readFileSync(chosen), Buffer.from(bytes))).toBe(0);
    expect(Array.from(await readFile(chosen))).toEqual(Array.from(bytes));
    expect(logged().at(-1)).toMatchObject({
      dialog: "save",
      title: "Exporter l'état",
      filters: [{ name: "Classeur Excel", extensions: ["xlsx"] }],
    });

    answer({ dialog: "save", answer: null });
    await expect(save({ title: "Exporter l'état" })).resolves.toBeNull();
  });

  it("reaches the data and configuration folders by base directory, as the backup does", async () => {
    await mkdir(await resolveDirectory("AppData"), { recursive: true });
    await writeTextFile(".last_backup.json", '{"lastBackupAt":"é"}', { baseDir: "AppData" });
    await expect(readTextFile(".last_backup.json", { baseDir: "AppData" })).resolves.toBe('{"lastBackupAt":"é"}');
    await mkdir("data.velmora.sauvegarde/sauvegarde 1", { baseDir: "Config", recursive: true });
    await copyFile(".last_backup.json", "data.velmora.sauvegarde/sauvegarde 1/.last_backup.json", {
      fromPathBaseDir: "AppData",
      toPathBaseDir: "Config",
    });
    await expect(exists("data.velmora.sauvegarde/sauvegarde 1/.last_backup.json", { baseDir: "Config" })).resolves.toBe(
      true,
    );
    // Writing is granted in the home folder, reading text is not.
    const note = await joinPath(host.home, "rs 2026.xml");
    await writeTextFile(note, "<RS>é</RS>");
    await expect(readTextFile(note)).rejects.toBe(`forbidden path: ${note}`);
  });

  it("asks the host confirmation with the warning record and answers the choice", async () => {
    // The script answers the host's dialogs, so the page uses them as in the window.
    await expect(hostFace()).resolves.toBe("window");
    answer({ dialog: "confirm", answer: true }, { dialog: "confirm", answer: false });
    await expect(confirmAction("Supprimer ce devis ?")).resolves.toBe(true);
    await expect(confirmAction("Livrer malgré tout ?", "Stock négatif")).resolves.toBe(false);
    await expect(confirmAction("Sans réponse scriptée")).resolves.toBe(false);
    expect(logged().slice(-3, -1)).toEqual([
      expect.objectContaining({
        dialog: "confirm",
        message: "Supprimer ce devis ?",
        title: "Confirmation",
        kind: "warning",
        okLabel: "Confirmer",
        cancelLabel: "Annuler",
      }),
      expect.objectContaining({ message: "Livrer malgré tout ?", title: "Stock négatif" }),
    ]);
  });
});
