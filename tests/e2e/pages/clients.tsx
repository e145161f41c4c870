// A test page on the host's origin: the clients page, its statement view and the client picker over
// the real main database.
import { useState } from "react";
import { ClientPickerDialog, ClientsPage, type PickedClient } from "../../../ui/clients/screens";
import { ClientStatementPage } from "../../../ui/sales/screens/clientStatement/ClientStatementPage";
import type { ClientRecord } from "../../../ui/clients/services/clients";
import { mountTestPage } from "./testPageRoot";

function ClientsTestPage() {
  const [statementOf, setStatementOf] = useState<ClientRecord | null>(null);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [picked, setPicked] = useState<PickedClient | null>(null);
  return (
    <>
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
    </>
  );
}

mountTestPage(<ClientsTestPage />, { accessButtons: true });
