// Accessibility check of what a page shows, by axe-core run inside the page: the serious and
// critical violations, one readable line per element.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import type { Page } from "playwright-core";

const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

// Rules left unchecked on the elements a selector matches, each for a reason that outweighs it.
const EXEMPTIONS: { rule: string; selector: string }[] = [
  // The date picker's caption button reads the month and year shown ("Mars 2024") but is named by
  // what it does, "Choisir mois et année", as the picker's design asks; a screen reader still hears
  // the month from the calendar's grid.
  { rule: "label-content-name-mismatch", selector: 'button[aria-label="Choisir mois et année"]' },
];

// Every serious or critical violation on the page as it stands, as
// "rule (impact): help — element: what fails".
export async function accessibilityFaults(page: Page): Promise<string[]> {
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ content: AXE_SOURCE });
  return page.evaluate(async (skipped) => {
    interface AxeNode {
      element: Element;
      html: string;
      target: unknown[];
      failureSummary?: string;
    }
    interface AxeViolation {
      id: string;
      impact: string | null;
      help: string;
      nodes: AxeNode[];
    }
    const axe = (window as unknown as { axe: { run: (context: Document, options: object) => Promise<{ violations: AxeViolation[] }> } }).axe;
    const { violations } = await axe.run(document, { resultTypes: ["violations"], elementRef: true });
    const found: string[] = [];
    for (const violation of violations) {
      if (violation.impact !== "serious" && violation.impact !== "critical") continue;
      for (const node of violation.nodes) {
        if (skipped.some(({ rule, selector }) => rule === violation.id && node.element.matches(selector))) continue;
        const html = node.html.length > 160 ? `${node.html.slice(0, 160)}…` : node.html;
        const summary = (node.failureSummary ?? "").replace(/\s+/g, " ").trim();
        found.push(`${violation.id} (${violation.impact}): ${violation.help} — ${node.target.join(" ")} ${html}: ${summary}`);
      }
    }
    return found;
  }, EXEMPTIONS);
}
