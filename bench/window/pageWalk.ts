// Added beside the real front end by bench/pages.ts, the same script in the window and in browser
// mode: once the dashboard is painted it walks through every page of the sidebar as a user clicks,
// and times each step from the click (or key) to the page painted: the time of the frame after the
// last change of the document, once the expected heading is there, nothing reads "Chargement…" and
// the document has stayed still for a while. Steps: every list page, the stock history's first rows
// ("Voir mouvements"), a key typed in the invoices' search box (each of 10), the biggest client's
// statement, and going from the invoices back to the dashboard.
// The settings and figures pass as bench/window/walkRun.ts says.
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
} from "./pageDriving";
import { runWalk, type RecordStep } from "./walkRun";

export type { StepFigure } from "./pageDriving";
export type { WalkFigures } from "./walkRun";

export interface WalkSettings extends PaintSettings {
  bigClient: string; // the display name of the client whose statement is timed
  searchText: string; // typed key by key in the invoices' search box
}

const SEARCH_PLACEHOLDER = "Rechercher par numéro ou client...";
const HISTORY_TITLE = "Historique des mouvements de stock";

async function walk(settings: WalkSettings, record: RecordStep): Promise<void> {
  const steps = { push: record };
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

void runWalk(walk);
