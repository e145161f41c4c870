// The host confirmation dialog that pages raise before an action that changes or removes data: a
// native modal warning box with "Confirmer" and "Annuler". The caller runs its action only on true.
import { confirm } from "./dialog";

export async function confirmAction(message: string, title = "Confirmation"): Promise<boolean> {
  return confirm(message, { title, kind: "warning", okButtonLabel: "Confirmer", cancelButtonLabel: "Annuler" });
}
