// A test page on the host's origin: one of the three statement pages (/__test/releve-caisse.html,
// /__test/releve-ccb.html, /__test/releves-ccbs.html) over the real main database, in a scrolling
// main area as in the workspace, and a hook that writes many manual lines at once.
import { getDatabase } from "../../../ui/data/handles";
import { createManualReleveEntry, type ManualReleveEntryInput } from "../../../ui/treasury/statements/manualReleveEntries";
import { AllBanksStatementPage, BankStatementPage, CaisseStatementPage } from "../../../ui/treasury/screens/statements/StatementPages";
import { exposeOnWindow, mountTestPage } from "./testPageRoot";

export interface RelevesHooks {
  addManualLines: (lines: ManualReleveEntryInput[]) => Promise<void>;
}

const hooks: RelevesHooks = {
  addManualLines: (lines) =>
    getDatabase().transaction(async (tx) => {
      for (const line of lines) await createManualReleveEntry(line, tx);
    }),
};
exposeOnWindow({ ...hooks });

const path = window.location.pathname;
mountTestPage(
  <main style={{ height: "90vh", overflowY: "auto" }}>
    {path.endsWith("/releve-caisse.html") ? (
      <CaisseStatementPage />
    ) : path.endsWith("/releve-ccb.html") ? (
      <BankStatementPage />
    ) : (
      <AllBanksStatementPage />
    )}
  </main>,
  { accessButtons: true },
);
