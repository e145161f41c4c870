// Added beside the real front end by bench/reports.ts, the same script in the window and in browser
// mode: once the dashboard is painted it opens "États" and, for each period (the books' last year,
// then all dates), chooses each report of the page in turn as a user does (the period in the date
// fields, the biggest client for "Fiche client"), then times "Afficher" to the report's table drawn:
// the frame after the last change of the document, once the report's card shows its line count,
// "Afficher" is enabled again and the document has stayed still for a while. A report that fails
// shows its message: its step counts as not painted. The settings and figures pass as
// bench/window/walkRun.ts says.
import { reportGroups, reportTitles, type ReportKind } from "../../ui/reports/services/catalogue";
import { MONTH_NAMES } from "../../ui/kit/datepicker/months";
import { buttonIn, ENTRIES, headingShown, nextFrame, sidebarButton, sleep, text, timed, type PaintSettings } from "./pageDriving";
import { ALL_DATES, reportStepName } from "./reportSteps";
import { runWalk, type RecordStep } from "./walkRun";

export interface ReportWalkSettings extends PaintSettings {
  year: string; // "YYYY": the period of the first pass, 1 January to 31 December
  client: string; // the display name of the client of "Fiche client"
  kinds?: ReportKind[]; // the reports walked, all of them by default
}

const until = async (condition: () => boolean, what: string) => {
  for (let waited = 0; !condition(); waited += 20) {
    if (waited > 30_000) throw new Error(`${what}: not reached`);
    await sleep(20);
  }
};

const popover = () => document.querySelector<HTMLElement>('[aria-label="Calendrier"]');

// Sets a date field of the page through its calendar: browses month by month to the day's month and
// clicks the day, or "Effacer" for no date.
async function setDate(id: string, iso: string): Promise<void> {
  const trigger = document.getElementById(id);
  if (!trigger) throw new Error(`no date field #${id}`);
  const wanted = iso ? `${iso.slice(8, 10)}/${iso.slice(5, 7)}/${iso.slice(0, 4)}` : "jj/mm/aaaa";
  if (text(trigger) === wanted) return;
  // The window under Xvfb now and then closes a popover as it opens: the click is tried again.
  for (let tries = 0; popover() === null; tries++) {
    if (tries === 5) throw new Error(`the calendar of #${id} does not open`);
    trigger.click();
    for (let waited = 0; popover() === null && waited < 2000; waited += 20) await sleep(20);
  }
  const calendar = popover()!;
  if (!iso) {
    buttonIn(calendar, "Effacer")!.click();
  } else {
    const target = Number(iso.slice(0, 4)) * 12 + Number(iso.slice(5, 7)) - 1;
    for (;;) {
      const [month, year] = text(calendar.querySelector('[aria-label="Choisir mois et année"]')).split(" ");
      const shown = Number(year) * 12 + MONTH_NAMES.indexOf(month as (typeof MONTH_NAMES)[number]);
      if (shown === target) break;
      calendar.querySelector<HTMLElement>(`[aria-label="${shown > target ? "Mois précédent" : "Mois suivant"}"]`)!.click();
      await nextFrame();
    }
    calendar.querySelector<HTMLElement>(`[data-day="${iso}"]:not([data-outside]) button`)!.click();
  }
  await until(() => popover() === null && text(document.getElementById(id)) === wanted, `the date ${wanted}`);
}

function chooseKind(kind: ReportKind): void {
  const option = [...document.querySelectorAll<HTMLLabelElement>("label")].find(
    (label) => label.querySelector('input[name="etat-list-type"]') && text(label) === reportTitles[kind],
  );
  if (!option) throw new Error(`no report "${reportTitles[kind]}"`);
  option.querySelector("input")!.click();
}

async function chooseClient(name: string): Promise<void> {
  await until(() => [...document.querySelectorAll("#etat-client option")].some((option) => text(option) === name), `the client ${name}`);
  const select = document.querySelector<HTMLSelectElement>("#etat-client")!;
  const option = [...select.options].find((each) => text(each) === name)!;
  // React follows the value through the native setter and the change event.
  Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value")!.set!.call(select, option.value);
  select.dispatchEvent(new Event("change", { bubbles: true }));
}

const lineCount = (kind: ReportKind) =>
  text(document.querySelector(`[role="region"][aria-label="${reportTitles[kind]}"] [data-testid="report-line-count"]`));

async function walk(settings: ReportWalkSettings, record: RecordStep): Promise<void> {
  const reports = await sidebarButton(ENTRIES.find((entry) => entry.name === "États")!);
  reports.click();
  await until(headingShown("États"), "the reports page");
  const kinds = settings.kinds ?? reportGroups.flatMap((group) => group.kinds);
  const periods = [
    { name: settings.year, from: `${settings.year}-01-01`, to: `${settings.year}-12-31` },
    { name: ALL_DATES, from: "", to: "" },
  ];
  for (const period of periods) {
    for (const kind of kinds) {
      chooseKind(kind);
      await nextFrame();
      if (kind !== "fiche_inventaire") {
        await setDate("etat-date-from", period.from);
        await setDate("etat-date-to", period.to);
      }
      if (kind === "fiche_client") await chooseClient(settings.client);
      const display = buttonIn(document.querySelector("main")!, "Afficher")!;
      await until(() => !(display as HTMLButtonElement).disabled, "Afficher enabled");
      await sleep(settings.quietMs);
      const failed = () => document.querySelector('main [role="alert"]') !== null;
      const drawn = () => failed() || (lineCount(kind) !== "" && !(display as HTMLButtonElement).disabled);
      const figure = await timed(settings, reportStepName(kind, period.name), () => display.click(), drawn);
      record({ ...figure, ms: failed() ? null : figure.ms, rows: Number.parseInt(lineCount(kind), 10) || 0 });
    }
  }
}

void runWalk(walk);
