// Holds the invocations a journey's page sends about one thing (a table, a column) until the test
// lets them go, so that what the page shows while it waits for them can be checked.
import type { Page, Route } from "playwright-core";

const INVOKE = "**/__velmora/invoke";

/** Holds, from now on, every invocation of `page` whose request holds `text`; the function it
 *  answers lets them all go and holds no more. */
export async function holdInvocations(page: Page, text: string): Promise<() => Promise<void>> {
  let open = () => {};
  const gate = new Promise<void>((resolve) => (open = resolve));
  const hold = async (route: Route) => {
    if (!(route.request().postData() ?? "").includes(text)) return route.fallback();
    await gate;
    await route.fallback();
  };
  await page.route(INVOKE, hold);
  return async () => {
    open();
    await page.unroute(INVOKE, hold);
  };
}
