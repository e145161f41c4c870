// Browser mode's message boxes: the page's stand-in for the host's native box, with the same
// title, text, kind and buttons, answered as the native box would be. One box at a time: a box
// asked while another is shown waits for its turn.
import { AlertTriangle, Info, XCircle } from "lucide-react";
import { useRef, useState } from "react";
import { createRoot } from "react-dom/client";
import type { PageMessageBoxRequest } from "../host/dialog";
import { Button } from "./button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "./dialog";

const ICONS = { info: Info, warning: AlertTriangle, error: XCircle };
const ICON_COLOURS = { info: "text-sky-600", warning: "text-amber-600", error: "text-red-600" };

// Enter activates the focused button and confirms from anywhere else in the box; Escape cancels.
// Before a warning (a removal, a negative stock), the focus starts on the safe button, so an
// Enter pressed out of habit never confirms it.
function MessageBox({ request, onAnswer }: { request: PageMessageBoxRequest; onAnswer: (answer: boolean) => void }) {
  const [answered, setAnswered] = useState(false);
  const confirmRef = useRef<HTMLButtonElement>(null);
  const cancelRef = useRef<HTMLButtonElement>(null);
  const startOnCancel = request.cancelLabel !== undefined && request.kind !== "info";
  const answer = (value: boolean) => {
    if (answered) return;
    setAnswered(true);
    onAnswer(value);
  };
  const Icon = ICONS[request.kind];
  return (
    <Dialog open={!answered} onOpenChange={(open) => !open && answer(false)}>
      <DialogContent
        role="alertdialog"
        hideClose
        className="max-w-md"
        onOpenAutoFocus={(event) => {
          event.preventDefault();
          (startOnCancel ? cancelRef : confirmRef).current?.focus();
        }}
        // A native box stays until one of its buttons (or Escape) answers it.
        onPointerDownOutside={(event) => event.preventDefault()}
        onKeyDown={(event) => {
          if (event.key !== "Enter" || event.target instanceof HTMLButtonElement) return;
          event.preventDefault();
          answer(true);
        }}
      >
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Icon className={`h-5 w-5 shrink-0 ${ICON_COLOURS[request.kind]}`} aria-hidden />
            {request.title}
          </DialogTitle>
        </DialogHeader>
        <DialogDescription className="whitespace-pre-line text-foreground">{request.message}</DialogDescription>
        <DialogFooter className="gap-2">
          {request.cancelLabel !== undefined && (
            <Button ref={cancelRef} variant="outline" onClick={() => answer(false)}>
              {request.cancelLabel}
            </Button>
          )}
          <Button ref={confirmRef} variant={startOnCancel ? "destructive" : "default"} onClick={() => answer(true)}>
            {request.okLabel}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function present(request: PageMessageBoxRequest): Promise<boolean> {
  return new Promise((resolve) => {
    const container = document.createElement("div");
    document.body.appendChild(container);
    const root = createRoot(container);
    root.render(
      <MessageBox
        request={request}
        onAnswer={(answer) => {
          // Unmounted once the answering event is over, never from inside React's own handling;
          // the answer follows, so the next box opens on a page without this one.
          setTimeout(() => {
            root.unmount();
            container.remove();
            resolve(answer);
          });
        }}
      />,
    );
  });
}

let turn: Promise<unknown> = Promise.resolve();

// True for the confirming (first) button; false for the other one or Escape.
export function showMessageBox(request: PageMessageBoxRequest): Promise<boolean> {
  const shown = turn.then(() => present(request));
  turn = shown;
  return shown;
}
