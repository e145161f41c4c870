import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { openApp, unlockApp } from "../support/browser";
import { confirmAnswers, openJourneyPage, startJourney, type Journey } from "../support/journey";
import { createClient } from "../../ui/clients/services/clients";
import { initDatabase } from "../../ui/data/init";
import { createBankAccount } from "../../ui/treasury/cash/bankAccounts";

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

// 1280×600 and 1366×650 at 100 %, and the same screens at 200 % zoom: half as many CSS pixels.
const SMALL_WINDOWS = [
  { width: 1280, height: 600 },
  { width: 1366, height: 650 },
  { width: 640, height: 300 },
  { width: 683, height: 325 },
];

// Whether `element` lies whole inside the window (run in the page).
const insideWindow = (element: Element) => {
  const box = element.getBoundingClientRect();
  return box.top >= 0 && box.left >= 0 && box.bottom <= window.innerHeight && box.right <= window.innerWidth;
};

// Whether `element` lies inside the window and is the element found at its centre, so that a click
// there reaches it (run in the page). A disabled button lets the pointer through to what holds it.
const clickable = (element: Element) => {
  const box = element.getBoundingClientRect();
  const inside = box.top >= 0 && box.left >= 0 && box.bottom <= window.innerHeight && box.right <= window.innerWidth;
  const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
  const disabled = element instanceof HTMLButtonElement && element.disabled;
  return inside && hit !== null && (element.contains(hit) || (disabled && hit.contains(element)));
};

// What of a dialog or popover cannot be reached at the window's size: the panel itself when it
// crosses the window's edges, and each target that, once scrolled into view, cannot be clicked.
async function outOfReach(panel: Locator, targets: Record<string, Locator>): Promise<string[]> {
  const missed = (await panel.evaluate(insideWindow)) ? [] : ["the panel"];
  for (const [name, target] of Object.entries(targets)) {
    await target.scrollIntoViewIfNeeded();
    if (!(await target.evaluate(clickable))) missed.push(name);
  }
  return missed;
}

it("keeps a message box of a long text within reach at every size, and gives the focus back to the button that asked", async () => {
  const opener = page.locator("#open-box");
  await opener.click();
  const box = page.getByRole("alertdialog");
  await box.waitFor();
  const missed: string[] = [];
  for (const size of SMALL_WINDOWS) {
    await page.setViewportSize(size);
    const out = await outOfReach(box, {
      title: box.getByRole("heading", { name: "Fichiers endommagés" }),
      cancel: box.getByRole("button", { name: "Arrêter" }),
      confirm: box.getByRole("button", { name: "Continuer" }),
    });
    missed.push(...out.map((name) => `${size.width}×${size.height}: ${name}`));
  }
  await page.setViewportSize({ width: 1000, height: 800 });
  await page.keyboard.press("Escape");
  await expect.poll(() => page.getByTestId("box-answer").textContent()).toBe("non");
  expect(missed).toEqual([]);
  await expect.poll(() => opener.evaluate((element) => element === document.activeElement)).toBe(true);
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

describe("the application's dialogs", () => {
  let app: Page;
  let appErrors: string[];
  const WORKING = { width: 1280, height: 600 };

  // The sidebar entry `label`, inside the groups `path`, each opened when closed.
  async function go(path: string[], label: string) {
    let scope: Locator = app.locator("aside");
    for (const header of path) {
      scope = scope.locator("li", { has: app.getByRole("button", { name: header, exact: true }) }).first();
      if ((await scope.locator("ul").count()) === 0) await scope.getByRole("button", { name: header, exact: true }).first().click();
    }
    await scope.getByRole("button", { name: label, exact: true }).last().click();
  }

  // The dialog on top (those under it are hidden from the accessibility tree while it is open).
  const topDialog = () => app.getByRole("dialog");
  const firstField = (within: Locator) => within.locator("input:not([type=hidden]), select, textarea").first();
  const isFocused = (control: Locator) => control.evaluate((element) => element === document.activeElement);

  // The panel, its first field, its cancel and its save buttons within reach at every small size;
  // the window goes back to the working size after.
  async function reachAtEverySize(panel: Locator, targets: Record<string, Locator>): Promise<string[]> {
    const missed: string[] = [];
    for (const size of SMALL_WINDOWS) {
      await app.setViewportSize(size);
      for (const name of await outOfReach(panel, targets)) missed.push(`${size.width}×${size.height} ${name}`);
    }
    await app.setViewportSize(WORKING);
    return missed;
  }

  async function dialogReach(cancel: string, save: string | null, withField = true): Promise<string[]> {
    const dialog = topDialog();
    const targets: Record<string, Locator> = withField ? { "first field": firstField(dialog) } : {};
    targets[cancel] = dialog.getByRole("button", { name: cancel, exact: true }).first();
    if (save) targets[save] = dialog.getByRole("button", { name: save, exact: true });
    return reachAtEverySize(dialog, targets);
  }

  // The sidebar's access dialog, under "Utilitaires".
  async function openAccessDialog() {
    const entry = app.getByRole("button", { name: "Accès", exact: true });
    if (!(await entry.isVisible())) await app.getByRole("button", { name: "Utilitaires" }).click();
    await entry.click();
    await topDialog().waitFor();
  }

  // The modification access, for the row actions.
  async function grantAccess() {
    await openAccessDialog();
    await app.fill("#access-password", "730518");
    await topDialog().getByRole("button", { name: "Confirmer" }).click();
    await topDialog().waitFor({ state: "detached" });
  }

  beforeAll(async () => {
    const db = await initDatabase();
    const client = await createClient({ societe: "Sté Olivier", nom: "Sami", identifiant: "", ville: "Sfax", pays: "Tunisie", num_tel: "", email: "" });
    await db.execute("INSERT INTO products (id, name, barcode, category, buy_price, sell_price, stock) VALUES (1, 'Vis inox', 'VIS-1', 'Visserie', 1.5, 2.5, 40)");
    const { lastInsertId: invoice } = await db.execute(
      "INSERT INTO invoices (document_number, client_id, date, subtotal, tva_amount, total_amount) VALUES ('FC-00001', ?, '2026-01-15', 100, 19, 120)",
      [client],
    );
    await db.execute("INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total, tva_rate) VALUES (?, 1, 40, 2.5, 100, 19)", [invoice]);
    for (const name of ["Compte courant", "Compte épargne"]) {
      await createBankAccount({
        account_name: name,
        bank_name: "BIAT",
        account_number: "08 006 0001",
        account_holder: "Sté Jasmin",
        account_type: "associe",
        starting_balance: 100,
      });
    }
    ({ page: app, errors: appErrors } = await openApp(journey.browser, journey.host.url));
    await app.setViewportSize(WORKING);
    await unlockApp(app);
  });

  it("puts the focus on the page once unlocked", async () => {
    // The dashboard has no control of its own: its scrolling area, named after it, takes the focus.
    await expect
      .poll(() => app.evaluate(() => (document.activeElement === document.body ? "body" : document.activeElement?.tagName)))
      .toBe("MAIN");
    expect(await app.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Tableau de bord");
  });

  // Each dialog opened from a page's button: the sidebar path to the page, the button, the dialog's
  // cancel (or close) button and its save button.
  const PAGE_DIALOGS: { path: string[]; opener: string; cancel?: string; save: string | null }[] = [
    { path: ["Article"], opener: "Ajouter un article", save: "Ajouter" },
    { path: ["Article"], opener: "Entrée stock", save: "Ajouter en stock" },
    { path: ["Article"], opener: "Sortie stock", save: "Enregistrer la sortie" },
    { path: ["Article"], opener: "Corriger stock", save: "Corriger" },
    { path: ["Article"], opener: "Voir mouvements", cancel: "Fermer", save: null },
    { path: ["Article"], opener: "Voir stock commandée", cancel: "Fermer", save: null },
    { path: ["Vente", "Devis"], opener: "Nouveau Devis", save: "Enregistrer le devis" },
    { path: ["Vente", "Bon de commande"], opener: "Créer", save: "Enregistrer le BC" },
    { path: ["Vente", "Bon de livraison"], opener: "Créer bon de livraison", save: "Créer le BL" },
    { path: ["Vente", "Facture d'avoir"], opener: "Nouvelle Facture d'Avoir", save: "Créer la Facture d'Avoir" },
    { path: ["Clients"], opener: "Nouveau Client", save: "Enregistrer" },
    { path: ["Employés", "Liste des employés"], opener: "Ajouter un employé", save: "Enregistrer" },
    { path: ["Fournisseurs", "Liste des fournisseurs"], opener: "Nouveau Fournisseur", save: "Enregistrer" },
    { path: ["Fournisseurs", "Bon de commande"], opener: "Nouveau bon de commande", save: "Enregistrer le bon de commande" },
    { path: ["Fournisseurs", "Bon de réception"], opener: "Nouveau bon de réception", save: "Enregistrer le bon de réception" },
    { path: ["Fournisseurs", "Factures fournisseurs"], opener: "Nouvelle facture fournisseur", save: "Enregistrer la facture" },
    { path: ["Dépenses"], opener: "Ajouter une dépense", save: "Enregistrer" },
    { path: ["Dépenses"], opener: "Exporter vers Excel", save: "Exporter" },
    { path: ["Recettes"], opener: "Ajouter une recette", save: "Enregistrer la recette" },
    { path: ["Trésorerie", "Portefeuille"], opener: "Historique", cancel: "Fermer", save: null },
    { path: ["Trésorerie", "Impayés"], opener: "Historique", cancel: "Fermer", save: null },
    { path: ["Règlements"], opener: "Nouvelle avance", save: "Enregistrer l'avance" },
    { path: ["Paramètres"], opener: "Ajouter", save: "Enregistrer" },
  ];

  it("keeps every page's dialog within reach at 1280×600, 1366×650 and at 200 % zoom", async () => {
    const missed: string[] = [];
    for (const { path, opener, cancel = "Annuler", save } of PAGE_DIALOGS) {
      await go(path.slice(0, -1), path.at(-1)!);
      await app.locator("main").getByRole("button", { name: opener, exact: true }).first().click();
      await topDialog().waitFor();
      for (const name of await dialogReach(cancel, save)) missed.push(`${opener}: ${name}`);
      await app.keyboard.press("Escape");
      await topDialog().waitFor({ state: "detached" });
    }
    expect(missed).toEqual([]);
    expect(appErrors).toEqual([]);
  });

  it("keeps the access, row and nested dialogs, the date picker and its month chooser within reach", async () => {
    const missed: string[] = [];
    const note = (what: string, names: string[]) => missed.push(...names.map((name) => `${what}: ${name}`));

    // The access dialog, from the sidebar, and a row's dialogs.
    await openAccessDialog();
    note("Accès", await dialogReach("Annuler", "Confirmer"));
    await app.keyboard.press("Escape");
    await topDialog().waitFor({ state: "detached" });
    await grantAccess();
    await go([], "Clients");
    const row = app.getByRole("row", { name: /Sté Olivier/ });
    for (const [action, save] of [["Modifier", "Enregistrer"], ["Supprimer", "Confirmer"]]) {
      await row.getByTitle(action).click();
      await topDialog().waitFor();
      note(`${action} Sté Olivier`, await dialogReach("Annuler", save, action === "Modifier"));
      await app.keyboard.press("Escape");
      await topDialog().waitFor({ state: "detached" });
    }

    // The invoice editor, its pickers and its date picker.
    await go(["Vente"], "Facture client");
    await app.locator("main").getByRole("button", { name: "Nouvelle Facture", exact: true }).click();
    const editor = topDialog();
    await editor.waitFor();
    note("Nouvelle Facture", await dialogReach("Annuler", "Enregistrer la facture"));
    for (const [opener, name] of [["Cliquer pour choisir un client…", "Sélectionner un Client"], ["Choisir…", "Sélectionner un article"]]) {
      await editor.getByRole("button", { name: opener }).click();
      await app.getByRole("dialog", { name }).waitFor();
      note(name, await dialogReach("Fermer", null));
      await app.keyboard.press("Escape");
      await app.getByRole("dialog", { name }).waitFor({ state: "detached" });
    }
    await editor.locator("button", { hasText: /^\d\d\/\d\d\/\d{4}$/ }).first().click();
    const popover = app.locator("[data-radix-popper-content-wrapper] > *");
    await popover.getByRole("button", { name: "Aujourd'hui", exact: true }).waitFor();
    const calendar = {
      "previous month": popover.getByRole("button", { name: "Mois précédent" }),
      "first day": popover.locator("[data-day] button").first(),
      today: popover.getByRole("button", { name: "Aujourd'hui", exact: true }),
    };
    // The popover is placed again after the window changes: each size is waited for.
    for (const size of SMALL_WINDOWS) {
      await app.setViewportSize(size);
      await expect.poll(() => outOfReach(popover, calendar), { message: `${size.width}×${size.height} calendar` }).toEqual([]);
    }
    await app.setViewportSize(WORKING);
    await popover.getByRole("button", { name: "Choisir mois et année" }).click();
    const chooser = {
      year: popover.getByRole("textbox", { name: "Année" }),
      january: popover.getByRole("button", { name: /^Jan/ }),
      december: popover.getByRole("button", { name: /^Déc/ }),
    };
    await chooser.year.waitFor();
    for (const size of SMALL_WINDOWS) {
      await app.setViewportSize(size);
      await expect.poll(() => outOfReach(popover, chooser), { message: `${size.width}×${size.height} month chooser` }).toEqual([]);
    }
    await app.setViewportSize(WORKING);
    await app.keyboard.press("Escape");
    await app.keyboard.press("Escape");
    await editor.waitFor({ state: "detached" });

    // The expense's label picker.
    await go([], "Dépenses");
    await app.locator("main").getByRole("button", { name: "Ajouter une dépense" }).click();
    await topDialog().getByRole("button", { name: "Choisir…" }).click();
    await app.getByRole("dialog", { name: "Libellé de la dépense" }).waitFor();
    note("Libellé de la dépense", await dialogReach("Fermer", null));
    await app.keyboard.press("Escape");
    await app.keyboard.press("Escape");
    await topDialog().waitFor({ state: "detached" });

    // An invoice's details, payment and print preview.
    await go(["Vente"], "Facture client");
    const invoice = app.getByRole("row", { name: /FC-00001/ });
    for (const [action, cancel, save, withField] of [
      ["Détails", "Fermer", "Ajouter un règlement", false],
      ["Paiement", "Annuler", "Enregistrer le paiement", true],
      ["Voir / Imprimer", "Fermer", "Imprimer", false],
    ] as const) {
      await invoice.getByTitle(action).click();
      await topDialog().getByRole("button", { name: save }).waitFor();
      note(`${action} FC-00001`, await dialogReach(cancel, save, withField));
      await app.keyboard.press("Escape");
      await topDialog().waitFor({ state: "detached" });
    }

    // The protection dialog of the settings.
    await go([], "Paramètres");
    await app.getByRole("switch", { name: "Mot de passe au démarrage" }).click();
    await topDialog().waitFor();
    note("Protection", await dialogReach("Annuler", "Confirmer"));
    await topDialog().getByRole("button", { name: "Annuler" }).click();
    await topDialog().waitFor({ state: "detached" });

    expect(missed).toEqual([]);
    expect(appErrors).toEqual([]);
  });

  it("gives the focus back to the control that opened a dialog, and to the list once its row is gone", async () => {
    // Closed by save, by Escape and by its cancel button.
    if (!(await app.getByTestId("access-granted-dot").isVisible())) await grantAccess();
    await go([], "Clients");
    const create = app.locator("main").getByRole("button", { name: "Nouveau Client" });
    await create.click();
    await app.fill("#client-societe", "Sté Jasmin");
    await app.fill("#client-nom", "Karim");
    await topDialog().getByRole("button", { name: "Enregistrer" }).click();
    const jasmin = app.getByRole("row", { name: /Sté Jasmin/ });
    await jasmin.waitFor();
    await expect.poll(() => isFocused(create)).toBe(true);

    const edit = jasmin.getByTitle("Modifier");
    await edit.click();
    await topDialog().waitFor();
    await app.keyboard.press("Escape");
    await expect.poll(() => isFocused(edit)).toBe(true);
    await edit.click();
    await topDialog().getByRole("button", { name: "Annuler" }).click();
    await expect.poll(() => isFocused(edit)).toBe(true);

    // A dialog opened from a dialog gives it back to the button inside the first one.
    await go(["Vente"], "Facture client");
    const newInvoice = app.locator("main").getByRole("button", { name: "Nouvelle Facture", exact: true });
    await newInvoice.click();
    const choose = topDialog().getByRole("button", { name: "Cliquer pour choisir un client…" });
    await choose.click();
    await app.getByRole("dialog", { name: "Sélectionner un Client" }).waitFor();
    await app.keyboard.press("Escape");
    await expect.poll(() => isFocused(choose)).toBe(true);
    await app.keyboard.press("Escape");
    await expect.poll(() => isFocused(newInvoice)).toBe(true);

    // A row removed after its dialog: the focus goes to the list's first row, never the body.
    await go([], "Clients");
    await jasmin.getByTitle("Supprimer").click();
    await topDialog().getByRole("button", { name: "Confirmer" }).click();
    await jasmin.waitFor({ state: "detached" });
    const inFirstRow = () =>
      app.evaluate(() => {
        const row = document.querySelector("main tbody tr");
        return row !== null && row.contains(document.activeElement) && row.textContent?.includes("Sté Olivier");
      });
    await expect.poll(inFirstRow).toBe(true);

    // The same after the window's own confirmation box, and the protection dialog closed by Escape.
    await go([], "Paramètres");
    const bank = app.getByRole("region", { name: "Comptes bancaires" });
    const savings = bank.getByRole("row", { name: /Compte épargne/ });
    journey.answer(...confirmAnswers(true));
    await savings.getByTitle("Supprimer").click();
    await savings.waitFor({ state: "detached" });
    await expect
      .poll(() => bank.locator("tbody tr").first().evaluate((row) => row.contains(document.activeElement) && row.textContent?.includes("Compte courant")))
      .toBe(true);

    const startup = app.getByRole("switch", { name: "Mot de passe au démarrage" });
    await startup.click();
    await app.locator("#pw-dialog-input").waitFor();
    await expect.poll(() => app.evaluate(() => document.activeElement?.id)).toBe("pw-dialog-input");
    await app.keyboard.press("Escape");
    await topDialog().waitFor({ state: "detached" });
    await expect.poll(() => isFocused(startup)).toBe(true);
    expect(await startup.getAttribute("aria-checked")).toBe("true");
    expect(appErrors).toEqual([]);
  });
});
