// Added beside the real front end by bench/orderDelivery.ts, the same script in the window and in
// browser mode: once the dashboard is painted it opens the sales orders page, clicks "Créer BL" on
// the order the settings name (one that the stock cannot cover), and times the two waits of the
// user: from the click to the stock question (the confirmation that lists the shortfalls), and from
// the answer ("Confirmer") to the box "Bon de livraison créé avec succès".
// In browser mode both boxes are the page's own: a step ends at the frame after the box's last
// change (`timed`). In the window they are the host's native boxes, which the page cannot see and
// the scripted stand-in answers at once (VELMORA_DIALOG_SCRIPT): a step ends when the page asks the
// host for its box, seen on the window's message handler, and the answer is the moment the host's
// answer to the question reaches the page.
// Its settings and figures pass as those of every walk (./walkRun.ts); both steps are handed on at
// the end, so that no write of the walk's own meets the save.
import { buttonIn, ENTRIES, nextFrame, rowCount, sidebarButton, sleep, text, timed, type PaintSettings, type StepFigure } from "./pageDriving";
import { runWalk } from "./walkRun";

export interface OrderDeliverySettings extends PaintSettings {
  orderNumber: string;
}

export const QUESTION_STEP = "Créer BL → question du stock";
export const SUCCESS_STEP = "réponse → « Bon de livraison créé avec succès »";
const QUESTION = "Voulez-vous continuer et créer le bon de livraison ?";
const SUCCESS = "Bon de livraison créé avec succès";
const HANDLER = "velmora"; // the window's message handler, as the host names it

const inWindow = (globalThis as { __webshellPost?: unknown }).__webshellPost !== undefined;
// The shortfalls a question lists, one "après:" each.
const shortfalls = (question: string) => question.split("après:").length - 1;

async function waitFor<T>(settings: PaintSettings, find: () => T | null | undefined, what: string): Promise<T> {
  const start = performance.now();
  for (;;) {
    const found = find();
    if (found) return found;
    if (performance.now() - start > settings.capMs) throw new Error(`no ${what} within ${settings.capMs} ms`);
    await sleep(10);
  }
}

// ---- Browser mode: the page's boxes ----

const pageBox = (words: string) => [...document.querySelectorAll<HTMLElement>("[role=alertdialog]")].find((box) => text(box).includes(words));

async function throughPageBoxes(settings: PaintSettings, deliver: HTMLElement): Promise<StepFigure[]> {
  const question = await timed(settings, QUESTION_STEP, () => deliver.click(), () => pageBox(QUESTION) !== undefined);
  const asked = pageBox(QUESTION);
  if (!asked) throw new Error(`no stock question: ${text(pageBox(""))}`);
  const success = await timed(settings, SUCCESS_STEP, () => buttonIn(asked, "Confirmer")?.click(), () => pageBox(SUCCESS) !== undefined);
  const told = pageBox(SUCCESS);
  if (!told) throw new Error(`no success box: ${text(pageBox(""))}`);
  buttonIn(told, "OK")?.click();
  return [{ ...question, rows: shortfalls(text(asked)) }, success];
}

// ---- The window: the host's boxes ----

interface HostBox {
  message: string;
  askedAt: number;
  answeredAt?: number;
}

// Every box the page asks the host for from now on, seen on the handler that the window's bridge
// script posts through (it looks the handler's postMessage up at each call).
function watchHostBoxes(): HostBox[] {
  type Handler = { postMessage(message: string): Promise<unknown> };
  const handler = (globalThis as { webkit?: { messageHandlers?: Record<string, Handler> } }).webkit?.messageHandlers?.[HANDLER];
  if (!handler) throw new Error("no message handler in the window");
  const post = handler.postMessage.bind(handler);
  const boxes: HostBox[] = [];
  handler.postMessage = (message: string) => {
    const { cmd, args } = JSON.parse((JSON.parse(message) as { request: string }).request) as { cmd: string; args?: { message?: unknown } };
    const box: HostBox | undefined = cmd.startsWith("plugin:dialog|") ? { message: String(args?.message ?? ""), askedAt: performance.now() } : undefined;
    const answer = post(message);
    if (box) {
      boxes.push(box);
      void answer.then(() => {
        box.answeredAt = performance.now();
      });
    }
    return answer;
  };
  return boxes;
}

async function throughHostBoxes(settings: PaintSettings, deliver: HTMLElement): Promise<StepFigure[]> {
  const boxes = watchHostBoxes();
  // A box that is neither the question nor the success is the failure the page shows.
  const box = (words: string) => () => {
    const failure = boxes.find((each) => !each.message.includes(QUESTION) && each.message !== SUCCESS);
    if (failure) throw new Error(failure.message);
    return boxes.find((each) => each.message.includes(words) && (words !== QUESTION || each.answeredAt !== undefined));
  };
  await nextFrame();
  const clicked = performance.now();
  deliver.click();
  const question = await waitFor(settings, box(QUESTION), "stock question");
  const success = await waitFor(settings, box(SUCCESS), "success box");
  return [
    { name: QUESTION_STEP, ms: question.askedAt - clicked, rows: shortfalls(question.message) },
    { name: SUCCESS_STEP, ms: success.askedAt - question.answeredAt!, rows: rowCount() },
  ];
}

void runWalk<OrderDeliverySettings>(async (settings, record) => {
  (await sidebarButton(ENTRIES.find((entry) => entry.name === "Bon de commande")!)).click();
  const orderRow = () => [...document.querySelectorAll<HTMLElement>("main tbody tr")].find((row) => text(row).includes(settings.orderNumber));
  const deliver = await waitFor(settings, () => orderRow()?.querySelector<HTMLElement>('button[aria-label="Créer BL"]'), "Créer BL on the order");
  await sleep(settings.quietMs);
  for (const step of await (inWindow ? throughHostBoxes : throughPageBoxes)(settings, deliver)) record(step);
});
