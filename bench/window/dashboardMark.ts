// Added to the front end by bench/window/benchBuilds.ts (benchmark builds only): once the dashboard's
// heading is in the page, on the next frame, it writes the moment as milliseconds since the epoch
// (and since the page's navigation start) to "bench-dashboard.json" in the data folder, through the
// page's own invoke so that the call travels in the page's session.
type PageInvoke = (cmd: string, args: Record<string, unknown>) => Promise<unknown>;

function dashboardShown(): boolean {
  return [...document.querySelectorAll("main h1")].some((heading) => heading.textContent === "Tableau de bord");
}

const observer = new MutationObserver(() => {
  if (!dashboardShown()) return;
  observer.disconnect();
  requestAnimationFrame(() => {
    const inPage = performance.now();
    const mark = { paintedAt: performance.timeOrigin + inPage, inPage };
    const pageInvoke = (globalThis as { __webshellInvoke?: PageInvoke }).__webshellInvoke;
    void pageInvoke?.("plugin:fs|write_text_file", {
      path: "bench-dashboard.json",
      data: JSON.stringify(mark),
      options: { baseDir: "AppData" },
    });
  });
});
observer.observe(document, { childList: true, subtree: true, characterData: true });
