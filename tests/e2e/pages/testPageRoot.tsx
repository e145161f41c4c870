// The shared start of the journeys' test pages: the shipped font, the service hooks, the databases
// brought up to date, then the page under test inside the access provider, optionally with two
// buttons standing in for the modification grant and its withdrawal; and the checks the journeys
// run through the page that owns the databases (tests/support/journey.ts reads them).
import type { ReactNode } from "react";
import { createRoot } from "react-dom/client";
import "../../../ui/styles.css";
import { AccessProvider, useAccess } from "../../../ui/access";
import { installServiceHooks } from "../../../ui/app/startServices";
import { findStockInvariantViolations } from "../../../ui/articles/services/testing/stockInvariants";
import { getDatabase } from "../../../ui/data/handles";
import { initDatabase } from "../../../ui/data/init";
import { registerShippedFont } from "../../../ui/kit/shippedFont";
import { findTreasuryViolations } from "../../../ui/treasury/testing/treasuryInvariants";

const checks = {
  rows: (text: string, params?: unknown[]) => getDatabase().select(text, params),
  execute: (text: string, params?: unknown[]) => getDatabase().execute(text, params),
  treasuryViolations: () => findTreasuryViolations(),
  stockViolations: () => findStockInvariantViolations(),
  violations: async () => [...(await findTreasuryViolations()), ...(await findStockInvariantViolations())],
};
Object.assign(window, checks);

// Page-specific hooks a journey calls by name.
export function exposeOnWindow(hooks: Record<string, unknown>): void {
  Object.assign(window, hooks);
}

function AccessButtons() {
  const { grantAccess, revokeAccess } = useAccess();
  return (
    <>
      <button id="grant" onClick={grantAccess}>
        Accorder
      </button>
      <button id="revoke" onClick={revokeAccess}>
        Retirer
      </button>
    </>
  );
}

export function mountTestPage(content: ReactNode, options: { accessButtons?: boolean } = {}): void {
  registerShippedFont();
  installServiceHooks();
  void initDatabase().then(() =>
    createRoot(document.getElementById("root")!).render(
      <AccessProvider>
        <div>
          {options.accessButtons && <AccessButtons />}
          {content}
        </div>
      </AccessProvider>,
    ),
  );
}
