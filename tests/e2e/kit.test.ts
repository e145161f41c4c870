import { afterAll, beforeAll, describe, expect, it } from "vitest";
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

describe("a long list", () => {
  const scroller = () => page.locator("#long-scroller");
  const rendered = () => page.locator("#long-table tbody tr[data-index]");
  const rowOf = (label: string) => page.locator("#long-table tbody tr", { has: page.getByText(label, { exact: true }) });
  const scrollTo = (where: number | "end") =>
    scroller().evaluate((element, to) => {
      element.scrollTop = to === "end" ? element.scrollHeight : to;
    }, where);
  // The label of the row under the middle of the scroller, as the user sees it.
  const rowInMiddle = () =>
    scroller().evaluate((element) => {
      const box = element.getBoundingClientRect();
      const hit = document.elementFromPoint(box.left + 40, box.top + box.height / 2);
      return hit?.closest("tr[data-index]")?.querySelector("td")?.textContent ?? null;
    });

  beforeAll(async () => {
    await page.click("#open-long");
    await rendered().first().waitFor();
  });

  it("holds only the rows in view, counts every row for assistive technologies, and shows the others as it scrolls", async () => {
    expect(await rendered().count()).toBeLessThan(60);
    expect(await page.locator("#long-table").getAttribute("aria-rowcount")).toBe("20001");
    expect(await rowOf("Ligne 12").getAttribute("aria-rowindex")).toBe("13");
    expect(await page.getByText("Ligne 20000", { exact: true }).count()).toBe(0);

    // Halfway down, rows fill the view with no blank, and the rows near the top have gone.
    await scrollTo(600_000);
    await expect.poll(rowInMiddle).toMatch(/^Ligne \d+/);
    expect(await rendered().count()).toBeLessThan(60);
    expect(await page.getByText("Ligne 12", { exact: true }).count()).toBe(0);

    // At the end, the last row sits at the bottom of the scroll length.
    await scrollTo("end");
    const last = rowOf("Ligne 20000");
    await last.waitFor();
    expect(await last.getAttribute("aria-rowindex")).toBe("20001");
    // Once the rows in view are measured, the scroll length ends just below the footer.
    const footerAtBottom = () =>
      page.evaluate(() => {
        const view = document.getElementById("long-scroller")!;
        if (view.scrollTop + view.clientHeight < view.scrollHeight - 1) view.scrollTop = view.scrollHeight;
        const row = [...document.querySelectorAll("#long-table tbody tr")].at(-1)!.getBoundingClientRect();
        const footer = document.querySelector("[data-testid=long-chosen]")!.getBoundingClientRect();
        return row.bottom <= footer.top && Math.abs(footer.bottom - view.getBoundingClientRect().bottom) < 1;
      });
    await expect.poll(footerAtBottom).toBe(true);
    expect(await rendered().last().getAttribute("aria-rowindex")).toBe("20001");
    expect(await page.getByTestId("long-footer").textContent()).toBe("20000 ligne(s), total 110000");
  });

  it("acts on the row whose button is pressed, far down the list", async () => {
    await scrollTo(450_000);
    await expect.poll(rowInMiddle).toMatch(/^Ligne \d+/);
    const label = (await rowInMiddle())!;
    await rowOf(label).getByRole("button", { name: `Marquer ${label}` }).click();
    await expect.poll(() => page.getByTestId("long-marked").textContent()).toBe(label);
  });

  it("searches, counts and totals over every row, not only those rendered", async () => {
    await scrollTo(0);
    await page.fill("#long-search", "Ligne 1999");
    // Ligne 1999 and Ligne 19990 to 19999.
    await expect.poll(() => page.getByTestId("long-footer").textContent()).toBe("11 ligne(s), total 64");
    expect(await rendered().count()).toBe(11);
    await page.fill("#long-search", "");
    await expect.poll(() => page.getByTestId("long-footer").textContent()).toBe("20000 ligne(s), total 110000");
  });

  it("moves the selection with the keyboard to the last row and back, keeps it in view, and acts on it with Enter", async () => {
    const selected = () => page.locator("#long-table tbody tr[aria-selected=true] td").first().textContent();
    const selectedInView = () =>
      page.evaluate(() => {
        const row = document.querySelector("#long-table tbody tr[aria-selected=true]");
        const view = document.getElementById("long-scroller")!.getBoundingClientRect();
        const box = row?.getBoundingClientRect();
        return box !== undefined && box.top >= view.top - 1 && box.bottom <= view.bottom + 1;
      });

    // From the search field, the arrows reach the rows.
    await page.focus("#long-search");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await expect.poll(selected).toBe("Ligne 2");

    await rowOf("Ligne 3").click();
    await expect.poll(selected).toBe("Ligne 3");
    await page.keyboard.press("End");
    await expect.poll(selected).toBe("Ligne 20000");
    await expect.poll(selectedInView).toBe(true);
    await page.keyboard.press("ArrowUp");
    await expect.poll(selected).toBe("Ligne 19999");
    await expect.poll(selectedInView).toBe(true);
    await page.keyboard.press("PageUp");
    await expect.poll(selectedInView).toBe(true);
    const afterPage = Number((await selected())!.match(/\d+/)![0]);
    expect(afterPage).toBeLessThan(19999 - 3);
    await page.keyboard.press("Home");
    await expect.poll(selected).toBe("Ligne 1");
    await page.keyboard.press("PageDown");
    await expect.poll(selectedInView).toBe(true);
    await page.keyboard.press("End");
    await expect.poll(selectedInView).toBe(true);
    await page.keyboard.press("Enter");
    await expect.poll(() => page.getByTestId("long-chosen").textContent()).toBe("Ligne 20000");
    await rowOf("Ligne 19998").dblclick();
    await expect.poll(() => page.getByTestId("long-chosen").textContent()).toBe("Ligne 19998");
    expect(errors).toEqual([]);
  });
});

describe("a list page of five years", () => {
  let books: Page;
  let bookErrors: string[];
  const view = () => books.locator("#book-scroller");
  const rendered = () => books.locator("#book-table tbody tr[data-index]");
  // Where the scroller stands, and whether the first and last rows are drawn whole within it.
  const ends = () =>
    view().evaluate((scroller) => {
      const box = scroller.getBoundingClientRect();
      const whole = (index: string) => {
        const row = scroller.querySelector(`tbody tr[aria-rowindex="${index}"]`);
        if (!row) return false;
        const { top, bottom } = row.getBoundingClientRect();
        return top >= box.top - 1 && bottom <= box.bottom + 1;
      };
      return {
        atTop: scroller.scrollTop === 0,
        atBottom: scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1,
        firstWhole: whole("2"),
        lastWhole: whole("50001"),
      };
    });
  // The right edges of the headings and of the cells of the row under the middle of the view,
  // and the cells whose content does not fit their width.
  const columns = () =>
    view().evaluate((scroller) => {
      const box = scroller.getBoundingClientRect();
      const row = document.elementFromPoint(box.left + 20, box.top + box.height / 2)!.closest("tr[data-index]")!;
      const edges = (cells: Element[]) => cells.map((cell) => Math.round(cell.getBoundingClientRect().right * 2) / 2);
      return {
        headings: edges([...scroller.querySelectorAll("thead th")]),
        cells: edges([...row.children]),
        overflowing: [...scroller.querySelectorAll<HTMLElement>("tbody tr[data-index] td")]
          .filter((cell) => cell.scrollWidth > cell.clientWidth + 1)
          .map((cell) => cell.textContent),
      };
    });

  beforeAll(async () => {
    ({ page: books, errors: bookErrors } = await openJourneyPage(journey, "/__test/kit.html"));
    await books.setViewportSize({ width: 1000, height: 800 });
    await books.click("#open-books");
    await rendered().first().waitFor();
  });

  it("keeps its column widths from the top to far down, the headings over their cells and every cell's content within it", async () => {
    const top = await columns();
    expect(top.cells).toEqual(top.headings);
    expect(top.overflowing).toEqual([]);

    // Far down, the rows name their clients in full.
    await view().evaluate((scroller) => {
      scroller.scrollTop = scroller.scrollHeight * 0.6;
    });
    await expect.poll(async () => (await rendered().first().getAttribute("data-index"))?.length ?? 0).toBe(5);
    await expect.poll(async () => (await columns()).headings).toEqual(top.headings);
    expect(await columns()).toEqual({ ...top, cells: top.headings });
  });

  it("shows the last row whole on End and the first on Home, and leaves the keys to a field and to what was pressed last", async () => {
    await view().evaluate((scroller) => {
      scroller.scrollTop = 0;
    });
    const scrolled = () => view().evaluate((scroller) => scroller.scrollTop);
    // In the search field End moves the caret; after a press beside the list, the list stays.
    const field = books.locator("#book-search");
    await field.evaluate((input: HTMLInputElement) => {
      input.focus();
      input.setSelectionRange(0, 0);
    });
    await books.keyboard.press("End");
    expect(await field.evaluate((input: HTMLInputElement) => input.selectionStart)).toBe(6);
    expect(await scrolled()).toBe(0);
    await books.click("#book-sidebar");
    await books.keyboard.press("End");
    expect(await scrolled()).toBe(0);

    // A click on a cell's text leaves the focus on the page, the keys scrolling the list's scroller.
    await rendered().first().locator("td").nth(2).click();
    await books.keyboard.press("End");
    await expect.poll(ends).toEqual({ atTop: false, atBottom: true, firstWhole: false, lastWhole: true });
    await books.keyboard.press("Home");
    await expect.poll(ends).toEqual({ atTop: true, atBottom: false, firstWhole: true, lastWhole: false });
    expect(bookErrors).toEqual([]);
  });
});
