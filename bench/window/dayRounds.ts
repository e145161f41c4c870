// Added beside the real front end by bench/windowDay.ts: once the dashboard is painted it runs
// rounds of a working day in the window until its minutes are over. A round walks every page of the
// sidebar; on the invoices it types a client's name in the search box key by key and clears it; it
// opens dialogs (the stock history, a new invoice's form) and a client's statement; on every page
// that lists printable documents it opens the preview of one of them (another row each round), and
// on the invoices it also prints it and saves it as a PDF (through the host's scripted save dialog
// and print output). Which of these run is given by `parts`.
// It reads its settings from "bench-day.json" in the data folder, writes "bench-day-started.json"
// there once the dashboard is painted, and after each round "bench-day-progress.json": the rounds
// done, the time its page changes took to paint (to see what the memory costs or saves in speed)
// and what the document holds (frames, style sheets, elements), to set beside the memory.
import { readTextFile, writeTextFile } from "../../ui/host/fs";
import {
  buttonIn,
  DASHBOARD,
  ENTRIES,
  headingShown,
  nextFrame,
  setInputValue,
  sidebarButton,
  sleep,
  text,
  timed,
  type Entry,
  type PaintSettings,
} from "./pageDriving";

export type DayPart = "pages" | "searches" | "dialogs" | "previews" | "print" | "pdf";

export interface DaySettings extends PaintSettings {
  minutes: number;
  parts: DayPart[];
  pages?: string[]; // the sidebar entries walked (by name), every one when absent
  home?: boolean; // false: a round does not end on the dashboard
  searchText: string;
}

export interface DocumentCounts {
  frames: number;
  styleSheets: number; // document.styleSheets
  styleElements: number;
  elements: number;
}

export interface DayProgress {
  rounds: number;
  previews: number;
  prints: number;
  pdfs: number;
  // The page changes (a click in the sidebar to the page's heading painted) done so far and the
  // milliseconds they took in all, those not painted within the cap left out.
  pageChanges: number;
  pageChangeMs: number;
  slowSteps: string[]; // steps not painted within the cap, the latest few
  document: DocumentCounts;
  error?: string;
}

const SEARCH_PLACEHOLDER = "Rechercher par numéro ou client...";
const PREVIEW_LABEL = "Voir / Imprimer";
// Pages whose rows open a print preview; the invoices also print and save a PDF.
const PREVIEW_PAGES = new Set([
  "Devis",
  "Bon de commande",
  "Bon de livraison",
  "Facture client",
  "Facture d'avoir",
  "Règlements",
  "Bon de commande fournisseur",
  "Bon de réception",
  "Factures fournisseurs",
]);

const dialog = () => document.querySelector<HTMLElement>("[role=dialog]");

function documentCounts(): DocumentCounts {
  return {
    frames: document.querySelectorAll("iframe").length,
    styleSheets: document.styleSheets.length,
    styleElements: document.querySelectorAll("style").length,
    elements: document.getElementsByTagName("*").length,
  };
}

async function closeDialog(settings: DaySettings): Promise<void> {
  for (let tries = 0; dialog() && tries < 5; tries++) {
    const target = document.activeElement ?? document.body;
    target.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    const deadline = performance.now() + settings.capMs;
    while (dialog() && performance.now() < deadline) await sleep(50);
  }
  if (dialog()) throw new Error("a dialog did not close");
}

// Clicks the dialog's button and waits until it reads `label` again (its work is over), enabled.
async function clickThrough(label: string, settings: DaySettings): Promise<void> {
  const button = buttonIn(dialog()!, label);
  if (!button) throw new Error(`no "${label}" in the preview`);
  button.click();
  await nextFrame();
  await buttonBack(label, settings);
}

// Waits until the dialog's button reads `label` again (its work is over) and is enabled.
async function buttonBack(label: string, settings: DaySettings): Promise<void> {
  const deadline = performance.now() + settings.capMs;
  for (;;) {
    const button = dialog() && buttonIn(dialog()!, label);
    if (button && !(button as HTMLButtonElement).disabled) return;
    if (performance.now() > deadline) throw new Error(`"${label}" did not come back`);
    await sleep(50);
  }
}

class Round {
  slow: string[] = [];
  previews = 0;
  prints = 0;
  pdfs = 0;
  pageChanges = 0;
  pageChangeMs = 0;

  constructor(
    private readonly settings: DaySettings,
    private readonly index: number,
  ) {}

  private has(part: DayPart): boolean {
    return this.settings.parts.includes(part);
  }

  private async step(name: string, act: () => void | Promise<void>, ready: () => boolean): Promise<number | null> {
    const figure = await timed(this.settings, name, act, ready);
    if (figure.ms === null) this.slow.push(name);
    return figure.ms;
  }

  private async go(entry: Entry): Promise<void> {
    const button = await sidebarButton(entry);
    const ms = await this.step(entry.name, () => button.click(), headingShown(entry.heading));
    if (ms === null) return;
    this.pageChanges++;
    this.pageChangeMs += ms;
  }

  private async search(): Promise<void> {
    const input = document.querySelector<HTMLInputElement>(`main input[placeholder="${SEARCH_PLACEHOLDER}"]`);
    if (!input) return;
    input.focus();
    for (let length = 1; length <= this.settings.searchText.length; length++) {
      await this.step(`search ${length}`, () => setInputValue(input, this.settings.searchText.slice(0, length)), () => true);
    }
    await this.step("search cleared", () => setInputValue(input, ""), () => true);
  }

  private async openDialog(name: string, button: HTMLElement | undefined, ready: () => boolean): Promise<void> {
    if (!button) return;
    await this.step(name, () => button.click(), ready);
    await closeDialog(this.settings);
  }

  private async preview(entry: Entry): Promise<void> {
    const buttons = [...document.querySelectorAll<HTMLElement>(`main button[aria-label="${PREVIEW_LABEL}"]`)];
    if (buttons.length === 0) return;
    const button = buttons[this.index % buttons.length];
    const pagesShown = () => (dialog()?.querySelectorAll("[data-testid=print-page]").length ?? 0) > 0;
    await this.step(`${entry.name}: preview`, () => button.click(), pagesShown);
    this.previews++;
    if (entry.name === "Facture client") {
      if (this.has("print")) {
        await clickThrough("Imprimer", this.settings);
        this.prints++;
      }
      if (this.has("pdf")) {
        await clickThrough("Télécharger PDF", this.settings);
        this.pdfs++;
      }
    }
    await closeDialog(this.settings);
  }

  async run(): Promise<void> {
    for (const entry of ENTRIES) {
      if (this.settings.pages && !this.settings.pages.includes(entry.name)) continue;
      if (!this.has("pages") && !PREVIEW_PAGES.has(entry.name)) continue;
      await this.go(entry);
      const main = document.querySelector("main")!;
      if (this.has("dialogs") && entry.name === "Article") {
        await this.openDialog("stock history", buttonIn(main, "Voir mouvements"), () => text(dialog()).includes("Historique"));
      }
      if (entry.name === "Facture client") {
        if (this.has("searches")) await this.search();
        if (this.has("dialogs")) {
          await this.openDialog("invoice form", buttonIn(main, "Nouvelle Facture"), () => dialog() !== null);
        }
      }
      if (this.has("dialogs") && entry.name === "Clients") {
        const rows = [...main.querySelectorAll<HTMLElement>('button[aria-label="Fiche client"]')];
        const fiche = rows[this.index % Math.max(1, rows.length)];
        if (fiche) await this.step("client statement", () => fiche.click(), headingShown("Fiche Client"));
      }
      if (this.has("previews") && PREVIEW_PAGES.has(entry.name)) await this.preview(entry);
    }
    if (this.settings.home !== false) await this.go({ name: DASHBOARD, path: [], label: DASHBOARD, heading: DASHBOARD });
  }
}

async function run(): Promise<void> {
  const settings = JSON.parse(await readTextFile("bench-day.json", { baseDir: "AppData" })) as DaySettings;
  while (!headingShown(DASHBOARD)()) await sleep(50);
  await sleep(settings.quietMs);
  await writeTextFile("bench-day-started.json", JSON.stringify({ at: Date.now() }), { baseDir: "AppData" });
  const ends = performance.now() + settings.minutes * 60_000;
  const progress: DayProgress = {
    rounds: 0,
    previews: 0,
    prints: 0,
    pdfs: 0,
    pageChanges: 0,
    pageChangeMs: 0,
    slowSteps: [],
    document: documentCounts(),
  };
  const write = () => writeTextFile("bench-day-progress.json", JSON.stringify(progress), { baseDir: "AppData" });
  try {
    while (performance.now() < ends) {
      const round = new Round(settings, progress.rounds);
      await round.run();
      progress.rounds++;
      progress.previews += round.previews;
      progress.prints += round.prints;
      progress.pdfs += round.pdfs;
      progress.pageChanges += round.pageChanges;
      progress.pageChangeMs += round.pageChangeMs;
      progress.slowSteps = [...progress.slowSteps, ...round.slow].slice(-5);
      progress.document = documentCounts();
      await write();
    }
  } catch (error) {
    progress.error = String(error);
    progress.document = documentCounts();
    await write();
  }
}

void run();
