// Hands the page's message box to the host's dialogs, which show it in browser mode; called once at
// start, before the first render. The box's code loads when the first box is asked.
import { setPageMessageBox } from "../host/dialog";
import { loadScript } from "../host/invoke";

export function installMessageBoxes(): void {
  setPageMessageBox(async (request) => (await loadScript(() => import("./messageBox"))).showMessageBox(request));
}
