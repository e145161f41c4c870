// Shown over the first screen of a page that the window loaded again because the display (the web
// process that drew the page) had stopped, until the user closes it; nothing otherwise.
import { useState } from "react";
import { flushSync } from "react-dom";
import { X } from "lucide-react";
import { loadedAfterWebProcessEnd } from "../host/webProcessEnd";
import { focusPage } from "../kit/focusReturn";
import { KEPT_AFTER_STOP } from "./SessionLossPage";

const TITLE = "L'affichage de l'application s'est arrêté et a été redémarré.";

export function DisplayRestartNotice() {
  const [shown, setShown] = useState(loadedAfterWebProcessEnd);
  if (!shown) return null;

  // The close button leaves with the notice: the keyboard goes on to the screen below.
  const dismiss = () => {
    flushSync(() => setShown(false));
    if (document.activeElement === null || document.activeElement === document.body) focusPage();
  };

  return (
    <div
      role="alert"
      className="fixed inset-x-0 top-0 z-50 mx-auto mt-3 flex w-fit max-w-2xl items-start gap-3 rounded-md border border-amber-300 bg-amber-50 px-4 py-3 text-sm text-amber-900 shadow-md"
    >
      <div className="space-y-1">
        <p className="font-semibold">{TITLE}</p>
        <p>{KEPT_AFTER_STOP}.</p>
      </div>
      <button type="button" aria-label="Fermer" className="rounded p-1 hover:bg-amber-100" onClick={dismiss}>
        <X className="h-4 w-4" aria-hidden="true" />
      </button>
    </div>
  );
}
