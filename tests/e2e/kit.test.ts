import { afterAll, beforeAll, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openJourneyPage, startJourney, type Journey } from "../support/journey";

let journey: Journey;
let page: Page;
let errors: string[];

beforeAll(async () => {
  journey = await startJourney("tests/e2e/pages/kit.tsx");
  ({ page, errors } = await openJourneyPage(journey, "/__test/kit.html"));
  await page.setViewportSize({ width: 1000, height: 800 });
});

afterAll(() => journey?.stop());

it("scrolls a wide table inside its own block, never the page", async () => {
  const widths = await page.evaluate(() => {
    const block = document.getElementById("wide-table")!.parentElement!;
    return { page: document.documentElement.scrollWidth, view: window.innerWidth, block: block.scrollWidth, box: block.clientWidth };
  });
  expect(widths.block).toBeGreaterThan(widths.box);
  expect(widths.page).toBeLessThanOrEqual(widths.view);
});

it("keeps a wide table's row actions at its right edge and its scroll bar at the bottom of the scrolling area", async () => {
  const seen = () =>
    page.evaluate(() => {
      const block = document.getElementById("wide-table")!.parentElement!;
      const edge = block.getBoundingClientRect().right;
      // A row in the middle of the window, clear of the page's fixed print area.
      const action = [...document.querySelectorAll<HTMLElement>("#wide-table button")].find((button) => {
        const box = button.getBoundingClientRect();
        return box.top > 300 && box.bottom < 500;
      })!;
      const box = action.getBoundingClientRect();
      const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      const bar = document.querySelector<HTMLElement>("[data-testid=table-scrollbar]")!.getBoundingClientRect();
      const area = document.getElementById("scroller")!.getBoundingClientRect();
      return {
        actionAtEdge: box.right <= edge + 0.5 && box.right >= edge - 24,
        actionOnTop: hit === action || action.contains(hit),
        barAtAreaBottom: Math.abs(bar.bottom - area.bottom) < 1,
        tableGoesOnBelow: block.getBoundingClientRect().bottom > area.bottom,
        scrolled: block.scrollLeft,
      };
    });
  expect(await seen()).toEqual({ actionAtEdge: true, actionOnTop: true, barAtAreaBottom: true, tableGoesOnBelow: true, scrolled: 0 });

  // Scrolling the bar scrolls the table; the actions stay at the edge.
  await page.evaluate(() => {
    document.querySelector<HTMLElement>("[data-testid=table-scrollbar]")!.scrollLeft = 600;
  });
  await expect.poll(async () => (await seen()).scrolled).toBe(600);
  expect(await seen()).toMatchObject({ actionAtEdge: true, actionOnTop: true });
  await page.evaluate(() => {
    document.querySelector<HTMLElement>("[data-testid=table-scrollbar]")!.scrollLeft = 0;
  });
});

it("shows a date picker's calendar above the dialog it was opened from, and takes the chosen day", async () => {
  await page.click("#open-dialog");
  await page.click("#date");
  const day = page.locator('[data-day="2024-03-12"] button');
  await day.waitFor();
  const onTop = await day.evaluate((element) => {
    const box = element.getBoundingClientRect();
    const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
    return hit !== null && (hit === element || element.contains(hit));
  });
  expect(onTop).toBe(true);
  await day.click();
  await expect.poll(() => page.getByTestId("value").textContent()).toBe("2024-03-12");
  expect(await page.locator("#date").textContent()).toBe("12/03/2024");
  await page.keyboard.press("Escape");
  expect(errors).toEqual([]);
});

it("prints only the print area, in the page flow, 210 mm wide and unclipped", async () => {
  await page.emulateMedia({ media: "print" });
  const printed = await page.evaluate(() => {
    const area = document.querySelector<HTMLElement>(".print-area")!;
    const style = getComputedStyle(area);
    const pages = [...document.querySelectorAll<HTMLElement>(".print-page")].map((p) => getComputedStyle(p).breakAfter);
    const outside = getComputedStyle(document.getElementById("outside")!);
    const parent = getComputedStyle(area.parentElement!);
    return {
      width: area.getBoundingClientRect().width,
      padding: style.paddingLeft,
      visibility: style.visibility,
      outside: outside.display === "none" || outside.visibility === "hidden",
      parentClips: parent.overflow !== "visible" || parent.position === "fixed" || parent.maxHeight !== "none",
      pages,
    };
  });
  await page.emulateMedia({ media: "screen" });
  expect(printed.width).toBeCloseTo((210 / 25.4) * 96, 0);
  expect(printed).toMatchObject({ padding: "0px", visibility: "visible", outside: true, parentClips: false });
  expect(printed.pages).toEqual(["page", "auto"]);
});
