// The application as a user at a 1366×768 laptop meets it, the sidebar open: opened, unlocked and
// with the modification access granted (every row action shown); its sidebar's entries; and what
// keeps a list page's column headers and row buttons from being seen and clicked where they stand.
import type { Browser, Locator, Page } from "playwright-core";
import { openApp, unlockApp } from "./browser";

export async function openAppWithAccess(browser: Browser, url: string): Promise<{ page: Page; errors: string[] }> {
  const opened = await openApp(browser, url);
  await opened.page.setViewportSize({ width: 1366, height: 768 });
  await unlockApp(opened.page);
  const entry = opened.page.getByRole("button", { name: "Accès", exact: true });
  if (!(await entry.isVisible())) await opened.page.getByRole("button", { name: "Utilitaires" }).click();
  await entry.click();
  await opened.page.fill("#access-password", "730518");
  await opened.page.getByRole("dialog").getByRole("button", { name: "Confirmer" }).click();
  await opened.page.getByRole("dialog").waitFor({ state: "detached" });
  return opened;
}

// The sidebar entry `label`, inside the groups `path` (labels repeat across groups).
export async function goTo(page: Page, path: string[], label: string): Promise<void> {
  let scope: Locator = page.locator("aside");
  for (const header of path) scope = scope.locator("li", { has: page.getByRole("button", { name: header, exact: true }) }).first();
  await scope.getByRole("button", { name: label, exact: true }).last().click();
}

// A table wider than its block, or a header or button outside the window, clipped by its block,
// or under another element at its centre or either end. Each is first brought into view by
// scrolling vertically only.
export function hiddenInMain(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const found: string[] = [];
    for (const table of Array.from(document.querySelectorAll("main table"))) {
      const block = table.parentElement!;
      if (block.scrollWidth > block.clientWidth + 1) found.push(`a table ${block.scrollWidth} px wide in ${block.clientWidth} px`);
    }
    const scrollIntoViewVertically = (element: Element) => {
      for (let box = element.parentElement; box; box = box.parentElement) {
        if (box.scrollHeight <= box.clientHeight || !/(auto|scroll)/.test(getComputedStyle(box).overflowY)) continue;
        const inner = element.getBoundingClientRect();
        const outer = box.getBoundingClientRect();
        box.scrollTop += inner.top + inner.height / 2 - (outer.top + outer.height / 2);
      }
    };
    for (const element of Array.from(document.querySelectorAll<HTMLElement>("main table thead th, main table tbody button"))) {
      scrollIntoViewVertically(element);
      const box = element.getBoundingClientRect();
      if (box.width === 0) continue;
      const name = `${element.tagName.toLowerCase()} "${element.getAttribute("aria-label") ?? element.textContent?.trim() ?? ""}"`;
      if (box.left < 0 || box.top < 0 || box.right > window.innerWidth || box.bottom > window.innerHeight) {
        found.push(`${name} outside the window`);
        continue;
      }
      for (let clip = element.parentElement; clip; clip = clip.parentElement) {
        if (getComputedStyle(clip).overflowX === "visible") continue;
        const outer = clip.getBoundingClientRect();
        if (box.left < outer.left - 0.5 || box.right > outer.right + 0.5) {
          found.push(`${name} clipped by a block around it`);
          break;
        }
      }
      // A disabled button takes no pointer events; the point is asked as if it did.
      const events = element.style.pointerEvents;
      element.style.pointerEvents = "auto";
      const y = box.top + box.height / 2;
      const covered = [box.left + box.width / 2, box.left + 2, box.right - 2].some((x) => {
        const hit = document.elementFromPoint(x, y);
        return !hit || (hit !== element && !element.contains(hit));
      });
      element.style.pointerEvents = events;
      if (covered) found.push(`${name} covered`);
    }
    return found;
  });
}
