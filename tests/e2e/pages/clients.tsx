// A test page on the host's origin: the clients page, its statement view and the client picker over
// the real main database, with a button standing in for the modification grant.
import { useState } from "react";
import { createRoot } from "react-dom/client";
import "../../../ui/styles.css";
import { initDatabase } from "../../../ui/data/init";
import { AccessProvider, useAccess } from "../../../ui/access";
import { ClientPickerDialog, ClientsPage, ClientStatementPage, type PickedClient } from "../../../ui/sales/screens/clients";
import type { ClientRecord } from "../../../ui/sales/services/clients";

function ClientsTestPage() {
  const { grantAccess } = useAccess();
  const [statementOf, setStatementOf] = useState<ClientRecord | null>(null);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [picked, setPicked] = useState<PickedClient | null>(null);
  return (
    <div>
      <button id="grant" onClick={grantAccess}>
        Accorder
      </button>
      <button id="open-picker" onClick={() => setPickerOpen(true)}>
        Choisir un client
      </button>
      <pre data-testid="picked">{picked ? JSON.stringify(picked) : ""}</pre>
      {statementOf ? (
        <ClientStatementPage client={statementOf} onBack={() => setStatementOf(null)} />
      ) : (
        <ClientsPage onViewFiche={setStatementOf} />
      )}
      <ClientPickerDialog isOpen={pickerOpen} onClose={() => setPickerOpen(false)} onSelect={setPicked} />
    </div>
  );
}

initDatabase().then(() =>
  createRoot(document.getElementById("root")!).render(
    <AccessProvider>
      <ClientsTestPage />
    </AccessProvider>,
  ),
);
