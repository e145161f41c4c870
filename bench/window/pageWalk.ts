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
import {
  buttonIn,
  DASHBOARD,
  ENTRIES,
  headingShown,
  rowNamed,
  scrollableAround,
  setInputValue,
  sidebarButton,
  sleep,
  text,
  timed,
  type Entry,
  type PaintSettings,
  type StepFigure,
} from "./pageDriving";

export type { StepFigure } from "./pageDriving";

export interface WalkSettings extends PaintSettings {
  bigClient: string; // the display name of the client whose statement is timed
  searchText: string; // typed key by key in the invoices' search box
}

export interface WalkFigures {
  steps: StepFigure[];
  error?: string;
}

const SEARCH_PLACEHOLDER = "Rechercher par numéro ou client...";
const HISTORY_TITLE = "Historique des mouvements de stock";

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
