// A damaged database file put to the user at start: what it means, where the last whole backup
// lies, and his choice between stopping (nothing is written, the files stay as they are) and going
// on with the file as it is.
import { DamagedFilesError, type DamagedFile } from "../data/fileChecks";
import { ask } from "../host/dialog";
import { resolveDirectory } from "../host/path";
import { describeLastBackup, findLastWholeBackup } from "./lastBackup";

export const GO_ON_LABEL = "Continuer malgré tout";
export const STOP_LABEL = "Arrêter";

// What a damaged file means and where its last whole backup lies, then `advice` with the data
// folder and the words that fit the number of files, then the check's findings.
async function damagedFilesText(
  damaged: DamagedFile[],
  advice: (words: { file: string; copy: string; folder: string }) => string,
): Promise<string> {
  const names = damaged.map((file) => `« ${file.fileName} »`).join(" et ");
  const one = damaged.length === 1;
  const words = {
    file: one ? "ce fichier" : "ces fichiers",
    copy: one ? "sa copie" : "leurs copies",
    folder: `du dossier des données « ${await resolveDirectory("AppData")} »`,
  };
  return [
    `${one ? "Le fichier de données" : "Les fichiers de données"} ${names} ${one ? "est endommagé" : "sont endommagés"} : ` +
      `une partie de ${one ? "son" : "leur"} contenu ne peut plus être lue correctement. Ce que l'application y lirait ` +
      "peut être faux ou incomplet, et ce qu'elle y enregistrerait peut être perdu.",
    describeLastBackup(await findLastWholeBackup()),
    advice(words),
    `Détail : ${damaged.map((file) => `${file.fileName} : ${file.detail}`).join(" ; ")}`,
  ].join("\n\n");
}

// The question put at start.
export function damagedFilesQuestion(damaged: DamagedFile[]): Promise<string> {
  return damagedFilesText(
    damaged,
    ({ file, copy, folder }) =>
      `Conseillé : choisissez « ${STOP_LABEL} », fermez l'application et remplacez ${file} ${folder} par ${copy} de ` +
      `cette sauvegarde. « ${GO_ON_LABEL} » ouvre les données telles qu'elles sont, à vos risques.`,
  );
}

// What stays on the screen once the user stopped.
export function damagedFilesStop(damaged: DamagedFile[]): Promise<string> {
  return damagedFilesText(
    damaged,
    ({ file, copy, folder }) =>
      `L'application s'est arrêtée sans rien écrire dans ${file}. Fermez-la, remplacez ${file} ${folder} par ${copy} ` +
      "de cette sauvegarde, puis relancez-la.",
  );
}

// The decision the data layer's start asks for (see ../data/fileChecks.ts).
export async function askAboutDamagedFiles(damaged: DamagedFile[]): Promise<void> {
  const goOn = await ask(await damagedFilesQuestion(damaged), {
    title: "Fichier de données endommagé",
    kind: "error",
    okButtonLabel: GO_ON_LABEL,
    cancelButtonLabel: STOP_LABEL,
  });
  if (!goOn) throw new DamagedFilesError(damaged, await damagedFilesStop(damaged));
}
