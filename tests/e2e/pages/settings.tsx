// A test page on the host's origin: the settings page over the real databases, a button standing
// in for the modification grant and one that leaves the page and comes back to it.
import { useState } from "react";
import { createRoot } from "react-dom/client";
import "../../../ui/styles.css";
import { AccessProvider, useAccess } from "../../../ui/access";
import { initDatabase } from "../../../ui/data/init";
import { SettingsPage } from "../../../ui/settings/screens/SettingsPage";

function SettingsTestPage() {
  const { grantAccess } = useAccess();
  const [shown, setShown] = useState(true);
  return (
    <div>
      <button id="grant" onClick={grantAccess}>
        Accorder
      </button>
      <button id="leave" onClick={() => setShown(false)}>
        Quitter
      </button>
      <button id="return" onClick={() => setShown(true)}>
        Revenir
      </button>
      {shown ? <SettingsPage /> : null}
    </div>
  );
}

void initDatabase().then(() =>
  createRoot(document.getElementById("root")!).render(
    <AccessProvider>
      <SettingsTestPage />
    </AccessProvider>,
  ),
);
