// Hands the page's message box to the host's dialogs, which show it in browser mode, and the focus
// rule of the page's dialogs for the window's own boxes; called once at start, before the first
// render. The box's code loads when the first box is asked.
import { setMessageBoxFocusKeeper, setPageMessageBox } from "../host/dialog";
import { loadScript } from "../host/invoke";
import { keepFocusAcross } from "./focusReturn";

export function installMessageBoxes(): void {
  setPageMessageBox(async (request) => (await loadScript(() => import("./messageBox"))).showMessageBox(request));
  setMessageBoxFocusKeeper(keepFocusAcross);
}
