// A test page on the host's origin: the articles page over the real data layer, with modifications
// granted as after the access password.
import { useEffect } from "react";
import { createRoot } from "react-dom/client";
import "../../../ui/styles.css";
import { ArticlesPage } from "../../../ui/articles/screens/ArticlesPage";
import { findStockInvariantViolations } from "../../../ui/articles/services/testing/stockInvariants";
import { initDatabase } from "../../../ui/data/init";
import { AccessProvider, useAccess } from "../../../ui/access";

function Granted() {
  const { grantAccess } = useAccess();
  useEffect(() => grantAccess(), [grantAccess]);
  return null;
}

// The journey checks the ledger through the page, which owns the databases once it has loaded.
(window as unknown as { stockInvariantViolations: () => Promise<string[]> }).stockInvariantViolations = () =>
  findStockInvariantViolations();

initDatabase().then(() => {
  createRoot(document.getElementById("root")!).render(
    <AccessProvider>
      <Granted />
      <ArticlesPage />
    </AccessProvider>,
  );
});
