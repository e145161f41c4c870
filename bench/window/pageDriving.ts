// What the benchmark scripts beside the real front end share to drive it as a user does: the
// sidebar's entries and how to reach them, and the time from an action to the document painted:
// the frame after the last change of the document, once the expected state is there, nothing reads
// "Chargement…" and the document has stayed still for a while.

export interface PaintSettings {
  capMs: number; // the longest a step is waited for
  quietMs: number; // how long the document must stay still to count as painted
}

export interface StepFigure {
  name: string;
  ms: number | null; // null: not painted within the cap
  rows: number; // table rows in the document once painted
}

export interface Entry {
  name: string;
  path: string[]; // the sidebar groups around the entry (its label repeats across groups)
  label: string;
  heading: string;
}

export const ENTRIES: Entry[] = [
  { name: "Article", path: [], label: "Article", heading: "Gestion des articles" },
  { name: "Devis", path: ["Vente"], label: "Devis", heading: "Devis" },
  { name: "Bon de commande", path: ["Vente"], label: "Bon de commande", heading: "Bons de Commande" },
  { name: "Bon de livraison", path: ["Vente"], label: "Bon de livraison", heading: "Bons de Livraison" },
  { name: "Facture client", path: ["Vente"], label: "Facture client", heading: "Factures Clients" },
  { name: "Facture d'avoir", path: ["Vente"], label: "Facture d'avoir", heading: "Facture d'Avoir" },
  { name: "Clients", path: [], label: "Clients", heading: "Gestion des clients" },
  { name: "Liste des employés", path: ["Employés"], label: "Liste des employés", heading: "Employés" },
  { name: "Présence", path: ["Employés"], label: "Présence", heading: "Présence" },
  { name: "Liste des fournisseurs", path: ["Fournisseurs"], label: "Liste des fournisseurs", heading: "Gestion des fournisseurs" },
  { name: "Bon de commande fournisseur", path: ["Fournisseurs"], label: "Bon de commande", heading: "Bon de commande fournisseur" },
  { name: "Bon de réception", path: ["Fournisseurs"], label: "Bon de réception", heading: "Bon de réception" },
  { name: "Factures fournisseurs", path: ["Fournisseurs"], label: "Factures fournisseurs", heading: "Factures fournisseur" },
  { name: "Dépenses", path: [], label: "Dépenses", heading: "Dépenses" },
  { name: "Recettes", path: [], label: "Recettes", heading: "Recettes" },
  { name: "Portefeuille", path: ["Trésorerie"], label: "Portefeuille", heading: "Portefeuille" },
  { name: "Instruments bancaires", path: ["Trésorerie"], label: "Instruments bancaires", heading: "Instruments en banque" },
  { name: "Impayés", path: ["Trésorerie"], label: "Impayés", heading: "Impayés" },
  { name: "Mouvements", path: ["Trésorerie"], label: "Mouvements", heading: "Mouvements" },
  { name: "Relevé de caisse", path: ["Trésorerie", "Relevés"], label: "Relevé de caisse", heading: "Relevé de caisse" },
  { name: "Relevé par CCB", path: ["Trésorerie", "Relevés"], label: "Relevé par CCB", heading: "Relevé par CCB" },
  { name: "Relevé des CCB", path: ["Trésorerie", "Relevés"], label: "Relevé des CCB", heading: "Relevé des CCB" },
  { name: "Règlements", path: [], label: "Règlements", heading: "Gestion des règlements" },
  { name: "Statistiques vente", path: ["Statistiques"], label: "Vente", heading: "Statistiques de vente" },
  { name: "Statistiques achat", path: ["Statistiques"], label: "Achat", heading: "Statistiques d'achat" },
  { name: "États", path: [], label: "États", heading: "États" },
  { name: "Ancienne situation", path: ["Utilitaires"], label: "Ancienne situation", heading: "Ancienne situation" },
  { name: "Paramètres", path: [], label: "Paramètres", heading: "Paramètres" },
];

export const DASHBOARD = "Tableau de bord";

export const text = (element: Element | null | undefined) => element?.textContent?.replace(/\s+/g, " ").trim() ?? "";
export const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
export const nextFrame = () => new Promise<number>((resolve) => requestAnimationFrame(() => resolve(performance.now())));

export function buttonIn(scope: ParentNode, label: string): HTMLElement | undefined {
  const buttons = [...scope.querySelectorAll<HTMLElement>("button")].filter((button) => text(button) === label);
  return buttons[buttons.length - 1];
}

// The group's item of the sidebar: the <li> whose own header button reads `header`.
export function groupOf(scope: ParentNode, header: string): ParentNode | undefined {
  return [...scope.querySelectorAll("li")].find((item) => [...item.querySelectorAll(":scope > button[aria-expanded]")].some((b) => text(b) === header));
}

export async function sidebarButton(entry: { path: string[]; label: string }): Promise<HTMLElement> {
  let scope: ParentNode = document.querySelector("aside") ?? document;
  for (const header of entry.path) {
    let group = groupOf(scope, header);
    if (!group) throw new Error(`no sidebar group "${header}"`);
    if (!buttonIn(group, entry.label)) {
      buttonIn(group, header)?.click(); // a closed group opens
      await nextFrame();
      group = groupOf(scope, header)!;
    }
    scope = group;
  }
  const button = buttonIn(scope, entry.label);
  if (!button) throw new Error(`no sidebar entry "${[...entry.path, entry.label].join(" › ")}"`);
  return button;
}

// Watches the document from now on: `painted(ready)` answers when `ready()` holds, nothing reads
// "Chargement…" and no change came for quietMs, with the time of the frame after the last change
// (from `start`); null past the cap.
export function watch(settings: PaintSettings) {
  let lastChange = performance.now();
  let framePending = false;
  const observer = new MutationObserver(() => {
    if (framePending) return;
    framePending = true;
    requestAnimationFrame(() => {
      lastChange = performance.now();
      framePending = false;
    });
  });
  observer.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
  return async (start: number, ready: () => boolean): Promise<number | null> => {
    try {
      for (;;) {
        const now = performance.now();
        if (now - start > settings.capMs) return null;
        const loading = document.body.textContent?.includes("Chargement…") ?? false;
        if (ready() && !loading && !framePending && now - lastChange >= settings.quietMs) return Math.max(0, lastChange - start);
        await sleep(20);
      }
    } finally {
      observer.disconnect();
    }
  };
}

export const headingShown = (heading: string) => () =>
  [...document.querySelectorAll("main h1, main h2")].some((element) => text(element) === heading || text(element).startsWith(`${heading} —`));

export const rowCount = () => document.querySelectorAll("tbody tr").length;

export async function timed(settings: PaintSettings, name: string, act: () => void | Promise<void>, ready: () => boolean): Promise<StepFigure> {
  await nextFrame();
  const painted = watch(settings);
  const start = performance.now();
  await act();
  const ms = await painted(start, ready);
  return { name, ms, rows: rowCount() };
}

export function setInputValue(input: HTMLInputElement, value: string): void {
  // React follows the value through the native setter and the input event.
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, value);
  input.dispatchEvent(new Event("input", { bubbles: true }));
}

export function scrollableAround(element: Element): HTMLElement {
  for (let box = element.parentElement; box; box = box.parentElement) {
    if (box.scrollHeight > box.clientHeight + 1 && /(auto|scroll)/.test(getComputedStyle(box).overflowY)) return box;
  }
  return document.scrollingElement as HTMLElement;
}

// The row that names `name`, scrolling the list down as a user would until it shows.
export async function rowNamed(name: string): Promise<HTMLElement> {
  const find = () => [...document.querySelectorAll<HTMLElement>("main tbody tr")].find((row) => text(row).includes(name));
  const table = document.querySelector("main table");
  if (!table) throw new Error("no table on the clients page");
  const box = scrollableAround(table);
  box.scrollTop = 0;
  for (let tries = 0; tries < 2000; tries++) {
    await nextFrame();
    const row = find();
    if (row) return row;
    if (box.scrollTop + box.clientHeight >= box.scrollHeight - 1) break;
    box.scrollTop += box.clientHeight * 0.8;
  }
  throw new Error(`no row "${name}" in the list`);
}
