// Added beside the real front end by bench/pages.ts, the same script in the window and in browser
// mode: once the dashboard is painted it walks through every page of the sidebar as a user clicks,
// and times each step from the click (or key) to the page painted: the time of the frame after the
// last change of the document, once the expected heading is there, nothing reads "Chargement…" and
// the document has stayed still for a while. Steps: every list page, the stock history's first rows
// ("Voir mouvements"), a key typed in the invoices' search box (each of 10), the biggest client's
// statement, and going from the invoices back to the dashboard.
// In the window it reads its settings from "bench-walk.json" in the data folder and writes its
// figures to "bench-pages.json" there (each step also to "bench-walk-progress.json" as it comes).
// In browser mode a second session from the page would supersede the application's: the bench
// hands the settings in `__benchWalkSettings` and reads the figures from `__benchWalk`.
import { readTextFile, writeTextFile } from "../../ui/host/fs";

export interface WalkSettings {
  bigClient: string; // the display name of the client whose statement is timed
  searchText: string; // typed key by key in the invoices' search box
  capMs: number; // the longest a step is waited for
  quietMs: number; // how long the document must stay still to count as painted
}

export interface StepFigure {
  name: string;
  ms: number | null; // null: not painted within the cap
  rows: number; // table rows in the document once painted
}

export interface WalkFigures {
  steps: StepFigure[];
  error?: string;
}

interface Entry {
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

const DASHBOARD = "Tableau de bord";
const SEARCH_PLACEHOLDER = "Rechercher par numéro ou client...";
const HISTORY_TITLE = "Historique des mouvements de stock";

const text = (element: Element | null | undefined) => element?.textContent?.replace(/\s+/g, " ").trim() ?? "";
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const nextFrame = () => new Promise<number>((resolve) => requestAnimationFrame(() => resolve(performance.now())));

function buttonIn(scope: ParentNode, label: string): HTMLElement | undefined {
  const buttons = [...scope.querySelectorAll<HTMLElement>("button")].filter((button) => text(button) === label);
  return buttons[buttons.length - 1];
}

// The group's item of the sidebar: the <li> whose own header button reads `header`.
function groupOf(scope: ParentNode, header: string): ParentNode | undefined {
  return [...scope.querySelectorAll("li")].find((item) => [...item.querySelectorAll(":scope > button[aria-expanded]")].some((b) => text(b) === header));
}

async function sidebarButton(entry: { path: string[]; label: string }): Promise<HTMLElement> {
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
function watch(settings: WalkSettings) {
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

const headingShown = (heading: string) => () =>
  [...document.querySelectorAll("main h1, main h2")].some((element) => text(element) === heading || text(element).startsWith(`${heading} —`));

const rowCount = () => document.querySelectorAll("tbody tr").length;

async function timed(settings: WalkSettings, name: string, act: () => void | Promise<void>, ready: () => boolean): Promise<StepFigure> {
  await nextFrame();
  const painted = watch(settings);
  const start = performance.now();
  await act();
  const ms = await painted(start, ready);
  return { name, ms, rows: rowCount() };
}

function setInputValue(input: HTMLInputElement, value: string): void {
  // React follows the value through the native setter and the input event.
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, value);
  input.dispatchEvent(new Event("input", { bubbles: true }));
}

function scrollableAround(element: Element): HTMLElement {
  for (let box = element.parentElement; box; box = box.parentElement) {
    if (box.scrollHeight > box.clientHeight + 1 && /(auto|scroll)/.test(getComputedStyle(box).overflowY)) return box;
  }
  return document.scrollingElement as HTMLElement;
}

// The row that names `name`, scrolling the list down as a user would until it shows.
async function rowNamed(name: string): Promise<HTMLElement> {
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

interface BenchGlobals {
  __webshellPost?: unknown;
  __benchWalkSettings?: WalkSettings;
  __benchWalk?: { steps: StepFigure[]; done?: WalkFigures };
}
const globals = globalThis as BenchGlobals;
const inWindow = globals.__webshellPost !== undefined;

// Each step's figure as it comes, where the bench follows it.
function recorder(steps: StepFigure[]) {
  return {
    push(step: StepFigure) {
      steps.push(step);
      globals.__benchWalk = { steps };
      if (inWindow) void writeTextFile("bench-walk-progress.json", JSON.stringify(steps), { baseDir: "AppData" });
    },
  };
}

async function walk(settings: WalkSettings, all: StepFigure[]): Promise<void> {
  const steps = recorder(all);
  const go = async (entry: Entry, name = entry.name) => {
    const button = await sidebarButton(entry);
    steps.push(await timed(settings, name, () => button.click(), headingShown(entry.heading)));
  };
  const entry = (name: string) => ENTRIES.find((candidate) => candidate.name === name)!;
  for (const page of ENTRIES) {
    await go(page);
    if (page.name === "Article") {
      const open = buttonIn(document.querySelector("main")!, "Voir mouvements");
      if (open) {
        const dialogReady = () => text(document.querySelector("[role=dialog]")).includes(HISTORY_TITLE);
        steps.push(await timed(settings, "Historique des mouvements (premières lignes)", () => open.click(), dialogReady));
        document.activeElement?.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
        await sleep(settings.quietMs);
      }
    }
    if (page.name === "Facture client") {
      const input = document.querySelector<HTMLInputElement>(`main input[placeholder="${SEARCH_PLACEHOLDER}"]`);
      if (input) {
        input.focus();
        for (let length = 1; length <= settings.searchText.length; length++) {
          const typed = settings.searchText.slice(0, length);
          steps.push(await timed(settings, `Recherche, touche ${length} (« ${typed} »)`, () => setInputValue(input, typed), () => true));
        }
        setInputValue(input, "");
        await sleep(settings.quietMs);
      }
      // A jump to the middle of the list (the scroll bar dragged there), then End: timed to the
      // rows of the window reached drawn.
      const table = document.querySelector("main table");
      if (table) {
        const box = scrollableAround(table);
        const rowsDrawn = () => document.querySelector('main tbody tr[aria-busy="true"]') === null;
        steps.push(await timed(settings, "Saut au milieu de la liste", () => void (box.scrollTop = (box.scrollHeight - box.clientHeight) / 2), rowsDrawn));
        const end = () => void document.querySelector<HTMLElement>("main tbody")?.dispatchEvent(new KeyboardEvent("keydown", { key: "End", bubbles: true }));
        steps.push(await timed(settings, "Fin de la liste (End)", end, rowsDrawn));
        box.scrollTop = 0;
        await sleep(settings.quietMs);
      }
    }
    if (page.name === "Clients" && settings.bigClient) {
      const row = await rowNamed(settings.bigClient);
      const fiche = row.querySelector<HTMLElement>('button[aria-label="Fiche client"]');
      if (fiche) steps.push(await timed(settings, "Fiche du plus gros client", () => fiche.click(), headingShown("Fiche Client")));
    }
  }
  // The biggest list, then away from it.
  await go(entry("Facture client"), "Facture client (à nouveau)");
  await go({ name: DASHBOARD, path: [], label: DASHBOARD, heading: DASHBOARD }, "Facture client → Tableau de bord");
}

async function run(): Promise<void> {
  let figures: WalkFigures;
  const steps: StepFigure[] = [];
  try {
    const settings = globals.__benchWalkSettings ?? (JSON.parse(await readTextFile("bench-walk.json", { baseDir: "AppData" })) as WalkSettings);
    while (!headingShown(DASHBOARD)()) await sleep(50);
    await sleep(settings.quietMs);
    await walk(settings, steps);
    figures = { steps };
  } catch (error) {
    figures = { steps, error: String(error) };
  }
  globals.__benchWalk = { steps, done: figures };
  if (inWindow) await writeTextFile("bench-pages.json", JSON.stringify(figures), { baseDir: "AppData" });
}

void run();
