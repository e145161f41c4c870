// A damaged database file put to the user at start: what it means, where the last whole backup
// lies, and his choice between stopping (nothing is written, the files stay as they are) and going
// on with the file as it is.
import { DamagedFilesError, type DamagedFile } from "../data/fileChecks";
import { ask } from "../host/dialog";
import { resolveDirectory } from "../host/path";
import { describeLastBackup, findLastWholeBackup } from "./lastBackup";

export const GO_ON_LABEL = "Continuer malgré tout";
export const STOP_LABEL = "Arrêter";

export async function damagedFilesMessage(damaged: DamagedFile[]): Promise<string> {
  const names = damaged.map((file) => `« ${file.fileName} »`).join(" et ");
  const one = damaged.length === 1;
  return [
    `${one ? "Le fichier de données" : "Les fichiers de données"} ${names} ${one ? "est endommagé" : "sont endommagés"} : ` +
      "une partie de leur contenu ne peut plus être lue correctement. Ce que l'application y lirait peut être faux ou " +
      "incomplet, et ce qu'elle y enregistrerait peut être perdu.",
    describeLastBackup(await findLastWholeBackup()),
    `Conseillé : choisissez « ${STOP_LABEL} », fermez l'application et remplacez ${one ? "ce fichier" : "ces fichiers"} ` +
      `du dossier des données « ${await resolveDirectory("AppData")} » par ${one ? "sa copie" : "leurs copies"} de ` +
      `cette sauvegarde. « ${GO_ON_LABEL} » ouvre ` +
      "les données telles qu'elles sont, à vos risques.",
    `Détail : ${damaged.map((file) => `${file.fileName} : ${file.detail}`).join(" ; ")}`,
  ].join("\n\n");
}

// The decision the data layer's start asks for (see ../data/fileChecks.ts).
export async function askAboutDamagedFiles(damaged: DamagedFile[]): Promise<void> {
  const text = await damagedFilesMessage(damaged);
  const goOn = await ask(text, {
    title: "Fichier de données endommagé",
    kind: "error",
    okButtonLabel: GO_ON_LABEL,
    cancelButtonLabel: STOP_LABEL,
  });
  if (!goOn) throw new DamagedFilesError(damaged, text);
}
