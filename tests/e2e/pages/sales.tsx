// A test page on the host's origin: the whole application (lock screen, sidebar, pages) with the
// journey's read-back and the stock checks exposed, run by the page that owns the databases.
import { createRoot } from "react-dom/client";
import "../../../ui/styles.css";
import { AccessProvider } from "../../../ui/access";
import { App } from "../../../ui/app/App";
import { installServiceHooks } from "../../../ui/app/startServices";
import { findStockInvariantViolations } from "../../../ui/articles/services/testing/stockInvariants";
import { getDatabase } from "../../../ui/data/handles";

const page = window as unknown as {
  rows: (text: string, params?: unknown[]) => Promise<unknown[]>;
  run: (text: string, params?: unknown[]) => Promise<unknown>;
  stockViolations: () => Promise<unknown[]>;
};
page.rows = (text, params) => getDatabase().select(text, params);
page.run = (text, params) => getDatabase().execute(text, params);
page.stockViolations = () => findStockInvariantViolations();

installServiceHooks();
createRoot(document.getElementById("root")!).render(
  <AccessProvider>
    <App />
  </AccessProvider>,
);
