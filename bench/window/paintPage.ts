// Added beside the real front end in the window's start benchmark: it watches the document until
// the dashboard's heading ("Tableau de bord" in <main>) is there, then writes, on the wall clock,
// when that frame was painted, and the time since the page's navigation start, to
// "bench-painted.json" in the data folder, where the bench reads them. Then it starts a data layer
// of its own (this script's copy of the modules, apart from the application's) on the files the
// application has just brought up to date, and writes the time `initDatabase` took to
// "bench-init.json": the up-to-date start through the window's bridge.
import { initDatabase } from "../../ui/data/init";
import { writeTextFile } from "../../ui/host/fs";

function dashboardShown(): boolean {
  return [...document.querySelectorAll("main h1")].some((heading) => heading.textContent?.trim() === "Tableau de bord");
}

function report(): void {
  // The next frame is the first one that shows the heading.
  requestAnimationFrame(() => {
    const inPage = performance.now();
    const figures = { paintedAt: performance.timeOrigin + inPage, inPage };
    void writeTextFile("bench-painted.json", JSON.stringify(figures), { baseDir: "AppData" }).then(timeInitDatabase);
  });
}

async function timeInitDatabase(): Promise<void> {
  const started = performance.now();
  let figures: { elapsed: number } | { error: string };
  try {
    await initDatabase();
    figures = { elapsed: performance.now() - started };
  } catch (error) {
    figures = { error: String(error) };
  }
  await writeTextFile("bench-init.json", JSON.stringify(figures), { baseDir: "AppData" });
}

const observer = new MutationObserver(() => {
  if (!dashboardShown()) return;
  observer.disconnect();
  report();
});
observer.observe(document.documentElement, { childList: true, subtree: true, characterData: true });
